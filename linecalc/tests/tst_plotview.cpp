// The sweep plot and the field-check result window.
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "devicenode.h"
#include "fieldcheck.h"
#include "fieldcheckdialog.h"
#include "headlessrowview.h"
#include "linetypes.h"
#include "mainwindow.h"
#include "plotview.h"
#include "transmissionline.h"

class TstPlotView : public QObject
{
    Q_OBJECT

    // A line type by its command-line name (a missing type fails the test).
    static const LineType &type(const char *name)
    {
        for (const LineType &t : lineTypes())
            if (QString(t.name) == name)
                return t;
        qFatal("line type %s missing", name);
    }

    static QList<QLineSeries *> lineSeries(QChart *chart)
    {
        QList<QLineSeries *> out;
        for (QAbstractSeries *s : chart->series())
            if (auto *l = qobject_cast<QLineSeries *>(s))
                out << l;
        return out;
    }

private slots:
    // One click: effective permittivity and impedance of a microstrip over frequency,
    // rising with frequency (dispersion), and the window's rows untouched.
    void dispersionOfMicrostrip()
    {
        HeadlessRowView window;
        auto model = type("microstrip").create(&window);
        model->setupGui();
        window.setParameterText(10, "0.5");
        model->calculate();
        const QString z0Before = window.rf[0].text;

        PlotView plot(type("microstrip"), window);
        plot.slotDispersion();
        const QList<QLineSeries *> series = lineSeries(plot.chart());
        QCOMPARE(series.size(), 2);
        QCOMPARE(series[0]->count(), 101);
        QVERIFY(series[0]->name().contains("effective"));
        QVERIFY(series[1]->name().contains("Impedance"));
        // εeff rises through the sweep; the x values are in the row's unit (GHz), 0.1 to 10.
        QVERIFY(series[0]->at(100).y() > series[0]->at(0).y() * 1.02);
        QCOMPARE(series[0]->at(0).x(), 0.1);
        QCOMPARE(series[0]->at(100).x(), 10.0);
        // The sweep ran on the plot's own copy of the rows, with the window's width.
        QCOMPARE(window.rf[0].text, z0Before);
        QCOMPARE(window.parameters[0].text, QString("1"));
        const linesweep::Point &mid = plot.data()[50];
        QVERIFY(std::fabs(mid.frequency - 1e9) < 1);
        QVERIFY(std::fabs(mid.z[0] - window.rf[0].text.toDouble()) < 1e-3);

        // The CSV header is linecalc-cli --sweep's: "f [Hz]", not the row's shown "Frequency [Hz]".
        QTemporaryDir dir;
        QVERIFY(plot.exportCsv(dir.filePath("d.csv")));
        QFile f(dir.filePath("d.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readLine()).trimmed(),
                 QString("f [Hz],Z0 [Ohm],epsEff,alphaC [dB/m],alphaD [dB/m],alpha [dB/m],angle [deg]"));
    }

    // The file dialogs return the name as typed; the export adds the filter's extension.
    void exportNamesGetTheFilterExtension()
    {
        const struct {
            const char *typed, *extension, *written;
        } cases[] = {{"/tmp/x/sweep", "csv", "/tmp/x/sweep.csv"}, {"/tmp/x/sweep.csv", "csv", "/tmp/x/sweep.csv"},
                     {"/tmp/x/Sweep.CSV", "csv", "/tmp/x/Sweep.CSV"}, {"/tmp/x/plot", "png", "/tmp/x/plot.png"},
                     {"/tmp/x/plot.v2", "png", "/tmp/x/plot.v2.png"}, {"", "csv", ""}};
        for (const auto &c : cases)
            QCOMPARE(PlotView::withExtension(c.typed, c.extension), QString(c.written));
    }

    // A dimension of a coupled line: both modes, and the CSV and PNG exports.
    void coupledSweepAndExports()
    {
        HeadlessRowView window;
        auto model = type("coupled-stripline").create(&window);
        model->setupGui();
        model->calculate();
        PlotView plot(type("coupled-stripline"), window);
        QVERIFY(plot.sweptRow()->findText("S") >= 0);
        plot.setSweep(11, 0.1, 1, 10, false);
        plot.setQuantities(PlotView::Impedance, PlotView::TotalLoss);
        plot.slotPlot();
        const QList<QLineSeries *> series = lineSeries(plot.chart());
        QCOMPARE(series.size(), 4); // even and odd of both quantities
        QVERIFY(series[0]->at(9).y() < series[0]->at(0).y()); // Zeven falls as the gap opens
        QVERIFY(series[1]->at(9).y() > series[1]->at(0).y()); // Zodd rises

        QTemporaryDir dir;
        const QString csv = dir.filePath("sweep.csv"), png = dir.filePath("plot.png");
        QVERIFY(plot.exportCsv(csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 11);
        QVERIFY(lines[0].startsWith("S [m],Zeven [Ohm],Zodd [Ohm]"));
        QCOMPARE(lines[1].split(',')[0].toDouble(), 1e-4);
        QVERIFY(plot.exportPng(png));
        QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 480);
        // A folder that does not exist: refused, with the reason.
        QVERIFY(!plot.exportCsv(dir.filePath("no/such/folder/x.csv")));
        QVERIFY(plot.lastError().contains("no/such/folder"));
    }

    // A character device as the export target is written in place (it was replaced by a
    // regular file); a folder of that name is refused and stays.
    void exportsKeepDevicesAndFolders()
    {
        HeadlessRowView window;
        auto model = type("microstrip").create(&window);
        model->setupGui();
        model->calculate();
        PlotView plot(type("microstrip"), window);
        plot.setSweep(0, 1, 2, 3, false);
        plot.slotPlot();
        QTemporaryDir dir;
        const QString folder = dir.filePath("plot.png");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(!plot.exportPng(folder));
        QVERIFY(!plot.exportCsv(folder));
        QVERIFY(QFileInfo(folder).isDir());

        QString why;
        const QString node = devicenode::make(dir.path(), "null", &why);
        if (node.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(plot.exportCsv(node), qPrintable(plot.lastError()));
        QVERIFY(devicenode::isCharacterDevice(node));
        QVERIFY2(plot.exportPng(node), qPrintable(plot.lastError()));
        QVERIFY(devicenode::isCharacterDevice(node));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
    }

    void unusableRangeIsRefused()
    {
        HeadlessRowView window;
        auto model = type("microstrip").create(&window);
        model->setupGui();
        model->calculate();
        PlotView plot(type("microstrip"), window);
        plot.setSweep(0, 0, 10, 11, true); // a logarithmic sweep from 0
        plot.slotPlot();
        QVERIFY(plot.data().empty());
        QVERIFY(lineSeries(plot.chart()).isEmpty());
    }

    // The field-check window shows both results per mode and hands the definition on.
    void fieldCheckDialog()
    {
        HeadlessRowView window;
        auto model = type("coupled-microstrip").create(&window);
        model->setupGui();
        model->calculate();
        const fieldcheck::Check check = fieldcheck::run(*model);
        QVERIFY(check.error.isEmpty());
        FieldCheckDialog dialog(check);
        const QString text = dialog.resultText();
        QVERIFY(text.contains("Z<sub>odd</sub>"));
        QVERIFY(text.contains(QString::number(check.z[1], 'g', 6)));
        QVERIFY(text.contains(QString::number(check.closedZ[1], 'g', 6)));
        QVERIFY(text.contains(QString::number(check.epsDifference(1), 'f', 2) + " %"));
        QSignalSpy opened(&dialog, &FieldCheckDialog::openDefinition);
        QVERIFY(dialog.openButton()->isEnabled());
        dialog.openButton()->click();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].toString(), check.definition);

        fieldcheck::Check failed;
        failed.error = "the geometry has a zero dimension";
        FieldCheckDialog refused(failed);
        QVERIFY(!refused.openButton()->isEnabled());
        QVERIFY(refused.resultText().contains("zero dimension"));
    }

    // The window's buttons: shown for the types that have them; the field check's result
    // opens as an arbitrary cross section; the dispersion button plots at once.
    void mainWindowButtons()
    {
        MainWindow w;
        auto *list = w.findChild<QListWidget *>("typeList");
        auto *check = w.findChild<QPushButton *>("fieldCheck");
        auto *plotButton = w.findChild<QPushButton *>("plot");
        auto *dispersion = w.findChild<QPushButton *>("dispersion");
        QVERIFY(list && check && plotButton && dispersion);
        auto row = [](const char *name) {
            for (size_t i = 0; i < lineTypes().size(); ++i)
                if (QString(lineTypes()[i].name) == name)
                    return int(i);
            qFatal("line type %s missing", name);
        };
        list->setCurrentRow(row("microstrip"));
        QVERIFY(!check->isHidden() && !plotButton->isHidden() && !dispersion->isHidden());
        list->setCurrentRow(row("waveguide"));
        QVERIFY(check->isHidden() && !plotButton->isHidden() && dispersion->isHidden());
        list->setCurrentRow(row("coupled-coplanar-backside"));
        QVERIFY(!check->isHidden() && dispersion->isHidden());
        list->setCurrentRow(row("arbitrary"));
        QVERIFY(check->isHidden() && plotButton->isHidden() && dispersion->isHidden());

        list->setCurrentRow(row("stripline"));
        QString shown;
        QTimer::singleShot(0, [&shown] {
            auto *d = qobject_cast<FieldCheckDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown = d->resultText();
            d->openButton()->click();
        });
        check->click();
        QVERIFY(shown.contains("closed form"));
        QCOMPARE(list->currentRow(), row("arbitrary"));
        const QString definition = w.findChild<QPlainTextEdit *>("definitionEditor")->toPlainText();
        QVERIFY(definition.startsWith("unit mm\n"));
        QVERIFY(definition.contains("\tsignal\t"));

        list->setCurrentRow(row("microstrip"));
        dispersion->click();
        const QList<PlotView *> plots = w.findChildren<PlotView *>();
        QCOMPARE(plots.size(), 1);
        QCOMPARE(lineSeries(plots[0]->chart()).size(), 2);
        QCOMPARE(plots[0]->data().size(), size_t(101));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstPlotView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plotview.moc"
