// German interface: the compiled translation beside the program turns the window and
// every line model German; an unknown language leaves the English texts.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTimer>
#include <QStyleOptionFrame>
#include <QStyle>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

#include "arbitraryline.h"
#include "linetypes.h"
#include "mainwindow.h"
#include "settings.h"
#include "transmissionline.h"

namespace {

// Gives the position in lineTypes(), which the tests also use as the row of the "typeList" widget,
// so both must keep the same order. An unregistered name gives -1, which the callers check before
// selecting a row.
int typeIndex(const QString &name)
{
    const auto &types = lineTypes();
    for (int i = 0; i < int(types.size()); ++i)
        if (name == types[i].name)
            return i;
    return -1;
}

// Installs a translation for the lifetime of the object.
struct Installed {
    // A member, so it lives as long as the installation: the application keeps only a pointer to
    // it. The destructor body runs before members are destroyed, so the translator is taken out
    // while it still exists.
    QTranslator translator;
    bool loaded = false;
    // Create the object before the window, because a text is looked up at the moment tr() runs.
    // Declared first, it is also destroyed last, after the window is gone.
    explicit Installed(const QString &language)
    {
        loaded = loadTranslation(translator, LINECALC_BIN_DIR, language);
        // A failed load installs nothing, so the lookups go on returning the English source texts.
        // The destructor checks the same flag and then has nothing to remove.
        if (loaded)
            QCoreApplication::installTranslator(&translator);
    }
    ~Installed()
    {
        if (loaded)
            QCoreApplication::removeTranslator(&translator);
    }
};

// Compares the whole title and searches nested boxes too. A missing title gives a null pointer,
// which the callers use directly as the failed condition.
QGroupBox *boxTitled(const QWidget &w, const QString &title)
{
    for (QGroupBox *box : w.findChildren<QGroupBox *>())
        if (box->title() == title)
            return box;
    return nullptr;
}

// Names and tool tips of the rows the current model shows, in one list.
QStringList shownTexts(const QWidget &w)
{
    QStringList texts;
    // Tests isHidden() and not isVisible(): several tests never show the window, and then
    // isVisible() is false for every label. isHidden() is true just for labels that were hidden
    // themselves, such as unused rows.
    for (QLabel *label : w.findChildren<QLabel *>())
        if (!label->isHidden())
            texts << label->text() << label->toolTip();
    // Labels without a text or tool tip contributed empty strings. Dropping them keeps the list
    // readable when a failed check prints it.
    texts.removeAll(QString());
    return texts;
}

// A missing button gives a text with its object name, for example "<no button paint>", so the
// comparison fails with a clear message and no null pointer is used.
QString pushButtonText(const QWidget &w, const QString &name)
{
    auto *button = w.findChild<QPushButton *>(name);
    return button ? button->text() : QString("<no button %1>").arg(name);
}

} // namespace

class TstTranslation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before each test function and again for each of its data rows, so a skip
    // here covers the whole class, the English test included.
    void init()
    {
#ifndef LINECALC_HAS_TRANSLATIONS
        QSKIP("built without lrelease: no translation to test");
#endif
    }

    void languageNamesFindTheGermanFile_data()
    {
        // Each row pairs a language name with the result expected from loadTranslation(). A false
        // is a normal outcome, not an error.
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("loads");
        // The system locale gives names with a region; they fall back to the language file.
        QTest::newRow("de") << "de" << true;
        QTest::newRow("de_DE") << "de_DE" << true;
        QTest::newRow("de_AT") << "de_AT" << true;
        QTest::newRow("unknown") << "xx_YY" << false;
        // The source texts are English already, so an English locale has no file to load and ends
        // like an unknown language.
        QTest::newRow("English") << "en_US" << false;
    }
    void languageNamesFindTheGermanFile()
    {
        QFETCH(QString, language);
        QFETCH(bool, loads);
        QTranslator translator;
        QCOMPARE(loadTranslation(translator, LINECALC_BIN_DIR, language), loads);
        // language() reports what is stored in the loaded file, not the name asked for. So "de"
        // and "de_AT" must give "de_DE" too, which shows that they fell back to the one German
        // file.
        if (loads)
            QCOMPARE(translator.language(), QString("de_DE"));
    }

    void windowTextsAreGerman()
    {
        Installed german("de");
        // Stops here if the file did not load; otherwise every later comparison would fail on
        // English texts and hide the cause.
        QVERIFY(german.loaded);
        MainWindow w;
        w.applyState(QString());

        QCOMPARE(w.windowTitle(), QString("Veltram Leitungsrechner 6.0"));
        for (const char *title : {"Auswahl", "Eigenschaften", "Parameter", "Abmessungen",
                                  "HF-Eigenschaften", "Ergebnisse"})
            QVERIFY2(boxTitled(w, QString::fromUtf8(title)), title);
        QCOMPARE(pushButtonText(w, "copyComponent"), QString("Bauteil in die Zwischenablage kopieren"));
        QCOMPARE(pushButtonText(w, "copyCircuit"), QString("Mit Schaltung in die Zwischenablage kopieren"));
        QCOMPARE(pushButtonText(w, "paint"), QString("Zeichnen"));
        QCOMPARE(pushButtonText(w, "calculate"), QString("Berechnen"));

        const QStringList texts = shownTexts(w);
        // contains() on a string list compares whole entries, so the blank after the colon in
        // "Skintiefe: " belongs to the expected text. A match may come from a label or from its
        // tool tip.
        for (const char *text : {"Frequenz", "Skintiefe: ", "Rauheit", "Spez. Widerstand", "Leitungslänge",
                                 "Relative Permittivität des Substrats", "Spezifischer Widerstand des Leiters in Ωm"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // Symbols stay as they are.
        QVERIFY(texts.contains("L"));
        QVERIFY(texts.contains(QString::fromUtf8("tan \u03b4")));

        // The choice buttons get their texts from the window's toggle slot.
        auto *first = w.findChild<QRadioButton *>("choice10");
        auto *second = w.findChild<QRadioButton *>("choice11");
        QVERIFY(first && second);
        // toggled() is emitted on a change only. Checking the second button first makes sure that
        // the first one really changes afterwards, even if it was checked at the start.
        second->setChecked(true);
        first->setChecked(true);
        QCOMPARE(first->text(), QString::fromUtf8("ändern"));
        QCOMPARE(second->text(), QString("fest"));

        // The editor's first line stays a comment of the definition syntax.
        const QString definition = w.findChild<QPlainTextEdit *>("definitionEditor")->toPlainText();
        QVERIFY(definition.startsWith("% Die Taste F1 zeigt eine Beschreibung der Syntax.\n"));
        // Only the leading comment is translated. The definition after it must be the same text
        // that defaultDefinition() returns, whatever the language.
        QVERIFY(definition.endsWith(MainWindow::defaultDefinition()));
    }

    // Every model file, so that each one's texts are found under the models' context.
    void lineModelsAreGerman_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("texts");
        // Decodes the literals as UTF-8, which the umlauts need. The text lists are built as
        // QStringList explicitly, because the type streamed into a row must match the type of its
        // column.
        auto u = [](const char *s) { return QString::fromUtf8(s); };
        QTest::newRow("microstrip") << "microstrip" << u("Mikrostreifenleitung")
                                    << QStringList{u("Wellenwiderstand"), u("Strahlungsverluste: "), u("Grad")};
        QTest::newRow("stripline") << "stripline" << u("Streifenleitung")
                                   << QStringList{u("Abstand zwischen Streifen und oberer Metallisierung")};
        QTest::newRow("coplanar") << "coplanar" << u("Koplanarleitung")
                                  << QStringList{u("Spalt zwischen Innenleiter und Masseflächen")};
        QTest::newRow("coplanar-backside") << "coplanar-backside" << u("Koplanarleitung mit Rückseitenmetallisierung")
                                           << QStringList{u("Dicke der Metallisierung")};
        QTest::newRow("slotline") << "slotline" << u("Schlitzleitung")
                                  << QStringList{u("Schlitzbreite"), u("Wellentyp: "), u("quasi-TE (keine TEM-Welle)")};
        QTest::newRow("coax") << "coax" << u("Koaxialkabel")
                              << QStringList{u("Außendurchmesser (Isolator)"), u("Einmodenbereich: ")};
        QTest::newRow("twisted-pair") << "twisted-pair" << u("Verdrillte Zweidrahtleitung")
                                      << QStringList{u("Verdrillungen"), u("Anzahl der Verdrillungen pro Meter")};
        QTest::newRow("waveguide") << "waveguide" << u("Rechteckhohlleiter")
                                   << QStringList{u("Breite des Hohlleiters"), u("Dielektrische Verluste: ")};
        QTest::newRow("coupled-microstrip") << "coupled-microstrip" << u("Gekoppelte Mikrostreifenleitung")
                                            << QStringList{u("Winkel Gegentakt"), u("Leiterverluste Gleichtakt: ")};
        QTest::newRow("coupled-stripline") << "coupled-stripline" << u("Gekoppelte Streifenleitung")
                                           << QStringList{u("Abstand zwischen den Leitungen")};
        QTest::newRow("coupled-coplanar") << "coupled-coplanar" << u("Gekoppelte Koplanarleitung")
                                          << QStringList{u("Abstand zwischen den beiden Leitungen"),
                                                         u("Dielektrische Verluste Gegentakt: ")};
        QTest::newRow("coupled-coplanar-backside")
            << "coupled-coplanar-backside" << u("Gekoppelte Koplanarleitung mit Rückseitenmetallisierung")
            << QStringList{u("Wellenwiderstand der Gleichtaktwelle")};
        // Nothing is solved in this test, so the names of these results must be on screen even
        // while there are no values for them.
        QTest::newRow("arbitrary") << "arbitrary" << u("Beliebiger Querschnitt")
                                   << QStringList{u("Kapazität: "), u("Induktivität: ")};
    }
    void lineModelsAreGerman()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QStringList, texts);
        const int index = typeIndex(type);
        QVERIFY2(index >= 0, qPrintable(type + " is not registered"));
        Installed german("de");
        MainWindow w;
        w.applyState(QString());
        // Selecting the row makes the window switch to that model, which sets the picture title
        // and the visible rows. Both are therefore read after this line.
        w.findChild<QListWidget *>("typeList")->setCurrentRow(index);
        QCOMPARE(w.findChild<QGroupBox *>("pictureBox")->title(), title);
        const QStringList shown = shownTexts(w);
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text + " not in: " + shown.join(" | ")));
        // Row names that are symbols are not translated away.
        if (type == "microstrip") {
            QVERIFY(shown.contains("W"));
            QVERIFY(shown.contains("Z0"));
        }
    }

    void modelMessagesAreGerman()
    {
        Installed german("de");
        MainWindow w;
        w.applyState(QString());
        ArbitraryLine *line = w.arbitraryLine();
        QVERIFY2(line, "the arbitrary line is not registered");
        // The returned message consists of a translated sentence and, on its own line, the word
        // from the definition, which must come through unchanged.
        QCOMPARE(line->parseDefinition("unit furlong\n", true), QString("Unbekannte Einheit:\nfurlong"));

        const int slotline = typeIndex("slotline");
        QVERIFY(slotline >= 0);
        w.findChild<QListWidget *>("typeList")->setCurrentRow(slotline);
        // For a line type without a schematic the message comes back in place of the schematic
        // text, so the return value itself is compared.
        QCOMPARE(w.currentModel()->createSchematic(false),
                 QString("Für diesen Leitungstyp gibt es keinen Schaltplan."));
    }

    // At the first-start window size every RF and result field shows its whole text, in
    // English and German, for every type; the coupled and arbitrary RF fields were about
    // 45 px wide and showed "5.1245" of 65.1245 (the end of the text).
    void noFieldClipsItsTextAtFirstStart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QString();
        QTest::newRow("German") << QString("de");
    }

    void noFieldClipsItsTextAtFirstStart()
    {
        QFETCH(QString, language);
        // Held by pointer so that English can do without one and German outlives the if block.
        // Declared before the window, it is also released after it.
        std::unique_ptr<Installed> translation;
        if (!language.isEmpty()) {
            translation = std::make_unique<Installed>(language);
            QVERIFY(translation->loaded);
        }
        MainWindow w(LINECALC_BIN_DIR);
        w.placeWindow(Settings()); // no settings file: the defaults
        w.applyState(QString());
        w.show();
        // Widths are final only once the window is on screen and its layouts have run, so
        // measuring has to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first clipped field of the current type, or an empty text; counts the RF fields.
        auto clipped = [&](const QString &type, int &rfChecked) -> QString {
            // Switching the type changes texts and hides rows, which only posts layout requests.
            // They are handled here at once; otherwise the widths measured could still be those of
            // the previous type.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            w.layout()->activate();
            rfChecked = 0;
            for (int r = 0; r < 4; ++r) {
                auto *f = w.findChild<QLineEdit *>(QString("rf%1").arg(r));
                if (f->isHidden() || f->text().isEmpty())
                    continue;
                // Rebuilds the option a line edit uses to draw itself, so that the style can tell
                // the area left for text. initFrom() does not set the frame width, hence the
                // separate line for it.
                QStyleOptionFrame option;
                option.initFrom(f);
                option.rect = f->rect();
                option.lineWidth = f->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, f);
                const QRect inner = f->style()->subElementRect(QStyle::SE_LineEditContents, &option, f)
                                        .marginsRemoved(f->textMargins());
                // QLineEdit keeps 2 px on either side of its text.
                const int room = inner.width() - 4;
                // With an inner width of 60 px the room is 56 px: a text of 56 px passes, one of
                // 57 px is reported.
                const int needed = f->fontMetrics().horizontalAdvance(f->text());
                if (needed > room)
                    return QString("%1 RF row %2 \"%3\": %4 px in %5 px").arg(type).arg(r).arg(f->text()).arg(needed).arg(room);
                // A line edit scrolls to keep its cursor in view, so with the cursor at the end a
                // long text would show its tail. Position 0 keeps the leading digits visible.
                if (f->cursorPosition() != 0)
                    return QString("%1 RF row %2: cursor at %3, not at the start").arg(type).arg(r).arg(f->cursorPosition());
                // Hidden and empty fields were skipped above, so this counts fields really
                // measured. The callers use it to notice a check that passed because there was
                // nothing to look at.
                ++rfChecked;
            }
            for (int r = 0; r < 7; ++r) {
                auto *label = w.findChild<QLabel *>(QString("result%1").arg(r));
                if (label->isHidden() || label->text().isEmpty())
                    continue;
                // A label cannot scroll, so text beyond its contents rectangle is simply cut off.
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                if (needed > label->contentsRect().width())
                    return QString("%1 result %2 \"%3\": %4 px in %5 px").arg(type).arg(r).arg(label->text())
                        .arg(needed).arg(label->contentsRect().width());
            }
            return QString();
        };
        int rfChecked = 0;
        const auto &types = lineTypes();
        for (int i = 0; i < int(types.size()); ++i) {
            w.findChild<QListWidget *>("typeList")->setCurrentRow(i);
            // This type has no values before it is solved, so it is measured after the loop. The
            // check there expects it to be still selected, which holds only if it is the last
            // registered type.
            if (w.currentModel() == w.arbitraryLine())
                continue;
            const QString problem = clipped(types[i].name, rfChecked);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // Below its cut-off the waveguide has no impedance to show, only the reason.
            QVERIFY2(rfChecked > 0 || !w.currentModel()->resultMessage().isEmpty(), types[i].name);
        }
        // The arbitrary line shows values once solved: the edge-coupled pair of the examples.
        QVERIFY(w.currentModel() == w.arbitraryLine());
        w.slotSetExample("Edge-coupled differential pair over ground");
        QTimer closer; // the "Wait" box and a possible border warning
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        // Must run before the definition is applied: a modal box keeps its own event loop inside
        // that call, and the timer firing there is what closes it.
        closer.start();
        w.slotApplyDefinition();
        closer.stop();
        QVERIFY(w.findChild<QLineEdit *>("rf0")->text().toDouble() > 0);
        const QString problem = clipped("arbitrary", rfChecked);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // A coupled pair fills all four RF fields; a smaller count would mean that one was hidden
        // or empty and so never measured.
        QCOMPARE(rfChecked, 4);
    }

    void unknownLanguageKeepsEnglish()
    {
        Installed none("xx_YY");
        QVERIFY(!none.loaded);
        MainWindow w;
        w.applyState(QString());
        QCOMPARE(w.windowTitle(), QString("Veltram Transmission Line Calculator 6.0"));
        QVERIFY(boxTitled(w, "Results"));
        QCOMPARE(pushButtonText(w, "copyComponent"), QString("Copy Component to Clipboard"));
        QCOMPARE(w.findChild<QGroupBox *>("pictureBox")->title(), QString("Microstrip Line"));
        QVERIFY(shownTexts(w).contains("Skin Depth: "));
    }
};

int main(int argc, char *argv[])
{
    // Registers the compiled-in resources by hand, which is necessary when they are linked from a
    // static library. It comes before any window is made.
    Q_INIT_RESOURCE(linecalc);
    QApplication app(argc, argv);
    TstTranslation test;
    // Returns the number of failed checks as the exit code, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"
