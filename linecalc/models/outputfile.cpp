#include "outputfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace outputfile {

bool write(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QCoreApplication::translate("OutputFile", "no file name given"));
    // QFileInfo follows links, as the writers below do.
    const QFileInfo info(path);
    if (info.isDir())
        return fail(QCoreApplication::translate("OutputFile", "it is a folder"));
    if (info.exists() && !info.isFile()) {
        // A device or a pipe: a rename would put a regular file in its place.
        QFile target(path);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(target.errorString());
        if (target.write(data) != data.size())
            return fail(target.errorString());
        target.close();
        if (target.error() != QFileDevice::NoError)
            return fail(target.errorString());
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // flush() before commit(): a full disk must be noticed before the rename.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace outputfile
