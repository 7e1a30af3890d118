// Runs linecalc-cli of this build in a scratch folder, for the export tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/wait.h>

namespace exporttest {

// A status of -1 means that no normal exit was seen.
struct CliRun {
    int status = -1;
    QString out, err;
};

// Inside single quotes the shell leaves everything alone except the quote itself, which is closed,
// escaped and reopened: it's becomes 'it'\''s'.
inline QString quoted(const QString &arg)
{
    QString s = arg;
    s.replace("'", "'\\''");
    return "'" + s + "'";
}

// A shell command in `folder`, its output captured.
inline CliRun shell(const QString &folder, const QString &command)
{
    // Each run in the same folder overwrites these two files, so the output is read back before
    // returning.
    const QString out = folder + "/.stdout", err = folder + "/.stderr";
    const int raw = std::system(("cd " + quoted(folder) + " && " + command + " >" + quoted(out) + " 2>" + quoted(err))
                                    .toUtf8()
                                    .constData());
    CliRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    QFile o(out), e(err);
    if (o.open(QIODevice::ReadOnly))
        r.out = QString::fromUtf8(o.readAll());
    if (e.open(QIODevice::ReadOnly))
        r.err = QString::fromUtf8(e.readAll());
    return r;
}

// Arguments are quoted one by one, so spaces or shell characters in them reach the program
// unchanged.
inline CliRun cli(const QString &folder, const QStringList &args)
{
    QString command = quoted(QString(LINECALC_BIN_DIR) + "/linecalc-cli");
    for (const QString &a : args)
        command += " " + quoted(a);
    return shell(folder, command);
}

// A file that cannot be opened reads as empty, so comparing two files also needs a check that one
// has content.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace exporttest
