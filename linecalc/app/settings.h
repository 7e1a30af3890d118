// The calculator's settings file "translinerc" and the suite's "zarnrc".
#pragma once

#include <QString>

struct Settings {
    int x = 100, y = 50, width = 10, height = 10;
    QString state;
    QString language;
    bool fieldSolver = false; // results of the quasi-TEM types from the field solution
};

// The default folder: "/.zarn" below the home folder.
QString defaultSettingsFolder();

// Settings folder named on the command line: the first argument beginning with "-", without it.
QString settingsFolderFromArguments(const QStringList &arguments);

// Window coordinates and sizes beyond this are not read from the file.
constexpr int maxCoordinate = 1 << 20;

// Missing or malformed files, and any value that is unreadable or out of range,
// leave the defaults in place.
Settings readSettings(const QString &folder);
// Creates the folder if needed and replaces the file whole (temporary file,
// synced, renamed). Returns false, with the reason in *error, if it failed;
// the previous file is then unchanged.
bool writeSettings(const QString &folder, const Settings &settings, QString *error = nullptr);

class QTranslator;

// Loads "translation_" + language from the folder; false (texts stay English) if
// the file is missing or not a translation file.
bool loadTranslation(QTranslator &translator, const QString &folder, const QString &language);
