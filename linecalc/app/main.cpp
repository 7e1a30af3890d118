/*
 * Reads the settings, installs a translation, builds and restores the main window, runs the event
 * loop and writes the settings back once the loop has ended.
 */
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "mainwindow.h"
#include "settings.h"

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(linecalc); // the pictures live in a static library

    QApplication app(argc, argv);
    const QString folder = settingsFolderFromArguments(app.arguments());
    Settings settings = readSettings(folder);

    const QString language = settings.language.isEmpty() ? QLocale::system().name() : settings.language;
    QTranslator translator;
    if (loadTranslation(translator, QCoreApplication::applicationDirPath(), language))
        app.installTranslator(&translator);

    // Built after the translator is installed, because the constructor fetches its tr() texts once
    // and does not retranslate them.
    auto *window = new MainWindow;
    window->placeWindow(settings);
    window->applyState(settings.state);
    window->show();
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    const int result = app.exec();

    window->saveSettings(folder, settings);
    delete window;
    return result;
}
