#include "settings.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTranslator>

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

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split('\n');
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
            const QStringList parts = value.split(',');
            auto part = [&](int i) { return i < parts.size() ? parts[i].trimmed().toInt() : 0; };
            s.x = part(0);
            s.y = part(1);
            s.width = part(2);
            s.height = part(3);
        } else if (key == "State") {
            s.state = value;
        }
    }
    for (const QString &line : readLines(folder + "/zarnrc"))
        if (splitLine(line, key, value) && key == "Language")
            s.language = value.trimmed();
    return s;
}

bool writeSettings(const QString &folder, const Settings &s)
{
    QFile file(folder + "/translinerc");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Concatenated, not arg()-chained: the state holds typed texts, which must not be scanned for placeholders.
    const QString text = "Settings file, Transmissionline Calculator 6.0\nWindow=" + QString::number(s.x) + "," +
                         QString::number(s.y) + "," + QString::number(s.width) + "," + QString::number(s.height) +
                         "\nState=" + s.state + "\n";
    const QByteArray bytes = text.toLocal8Bit();
    return file.write(bytes) == bytes.size();
}

bool loadTranslation(QTranslator &translator, const QString &folder, const QString &language)
{
    if (language.isEmpty())
        return false;
    return translator.load("translation_" + language, folder);
}
