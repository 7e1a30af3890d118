// The calculator's settings file "translinerc" and the suite's "zarnrc".
#pragma once

#include <QString>

struct Settings {
    int x = 100, y = 50, width = 10, height = 10;
    QString state;
    QString language;
};

// The default folder: "/.zarn" below the home folder.
QString defaultSettingsFolder();

// Settings folder named on the command line: the first argument beginning with "-", without it.
QString settingsFolderFromArguments(const QStringList &arguments);

// Missing or malformed files leave the defaults in place.
Settings readSettings(const QString &folder);
// Returns false if the file could not be written (nothing is reported to the user).
bool writeSettings(const QString &folder, const Settings &settings);

class QTranslator;

// Loads "translation_" + language from the folder; false (texts stay English) if
// the file is missing or not a translation file.
bool loadTranslation(QTranslator &translator, const QString &folder, const QString &language);
