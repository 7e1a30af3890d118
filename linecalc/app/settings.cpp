#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTranslator>

#include "outputfile.h"

namespace {

// Splits "key=value[=...]" into the key and the value up to a next "=".
bool splitLine(const QString &line, QString &key, QString &value)
{
    const int eq = line.indexOf('=');
    if (eq < 0)
        return false;
    key = line.left(eq);
    value = line.mid(eq + 1).section('=', 0, 0);
    return true;
}

// A settings file is a few kilobytes (the definition text is the largest part);
// anything far larger is not one.
constexpr qint64 maxSettingsSize = 16 << 20;

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSettingsSize)
        return {};
    return QString::fromLocal8Bit(file.read(maxSettingsSize)).split('\n');
}

// One "Window=" number: unreadable or out of range gives the default.
int windowValue(const QStringList &parts, int i, int fallback, int lowest, int highest)
{
    bool ok = false;
    const int v = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
    return ok && v >= lowest && v <= highest ? v : fallback;
}

} // namespace

QString defaultSettingsFolder()
{
    return QDir::homePath() + "/.zarn";
}

QString settingsFolderFromArguments(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith('-'))
            return arguments[i].mid(1);
    return defaultSettingsFolder();
}

Settings readSettings(const QString &folder)
{
    Settings s;
    QString key, value;
    for (const QString &line : readLines(folder + "/translinerc")) {
        if (!splitLine(line, key, value))
            continue;
        value = value.simplified();
        if (key == "Window") {
            // The window is fitted to the screen later; these limits only keep the
            // arithmetic sane for any number the file may hold.
            const QStringList parts = value.split(',');
            const Settings defaults;
            s.x = windowValue(parts, 0, defaults.x, -maxCoordinate, maxCoordinate);
            s.y = windowValue(parts, 1, defaults.y, -maxCoordinate, maxCoordinate);
            s.width = windowValue(parts, 2, defaults.width, 1, maxCoordinate);
            s.height = windowValue(parts, 3, defaults.height, 1, maxCoordinate);
        } else if (key == "State") {
            s.state = value;
        } else if (key == "FieldSolver") {
            s.fieldSolver = value == "1";
        }
    }
    for (const QString &line : readLines(folder + "/zarnrc"))
        if (splitLine(line, key, value) && key == "Language")
            s.language = value.trimmed();
    return s;
}

bool writeSettings(const QString &folder, const Settings &s, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // First start: the folder does not exist yet.
    if (!QDir().mkpath(folder))
        return fail(QCoreApplication::translate("Settings", "The folder %1 cannot be created.")
                        .arg(QDir::toNativeSeparators(folder)));
    // Concatenated, not arg()-chained: the state holds typed texts, which must not be scanned for placeholders.
    QString text = "Settings file, Transmissionline Calculator 6.0\nWindow=" + QString::number(s.x) + "," +
                         QString::number(s.y) + "," + QString::number(s.width) + "," + QString::number(s.height) +
                         "\nState=" + s.state + "\n";
    // Only when chosen: the file of the closed-form default keeps its three lines (readers
    // ignore lines they do not know).
    if (s.fieldSolver)
        text += "FieldSolver=1\n";
    // A full disk or a crash while writing leaves the old file as it was.
    QString why;
    if (!outputfile::write(folder + "/translinerc", text.toLocal8Bit(), &why))
        return fail(why);
    return true;
}

bool loadTranslation(QTranslator &translator, const QString &folder, const QString &language)
{
    if (language.isEmpty())
        return false;
    return translator.load("translation_" + language, folder);
}
