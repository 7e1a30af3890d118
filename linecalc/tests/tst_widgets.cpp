// The value widgets (unit selector, material selector) and the picture widget.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest>

#include "headlessrowview.h"
#include "linetypes.h"
#include "transmissionline.h"

#include "definition.h"
#include "graphicwidget.h"
#include "quantities.h"
#include "quantitybox.h"
#include "unitcombobox.h"

// Drives the selectors and the picture widget directly, without a main window. Each test builds
// its own widgets, so no state passes between tests and their order does not matter. A function
// ending in _data fills the table whose rows Qt Test feeds to the test of the same name. Mouse
// input is sent as synthetic events, and painting is judged from the pixels of a grabbed image.
class TstWidgets : public QObject
{
    Q_OBJECT

    static void wheel(GraphicWidget &w, int delta, QPointF at = QPointF(50, 40))
    {
        QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously and leaves ownership with the caller, so the event can
        // live on the stack and the new zoom can be checked right after the call.
        QApplication::sendEvent(&w, &e);
    }

    static QByteArray pictureData(const QString &resource)
    {
        QFile f(resource);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void unitConversions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("si");
        QTest::addColumn<QString>("schematic");
        // Kind 0 is length and 1 is frequency. A mile counts as 1609 m exactly and goes to the
        // schematic as the bare SI number, as does the inch (2 inch gives 0.0508), while mil and
        // micrometre keep the typed text with the unit behind it.
        QTest::newRow("mile") << 0 << "mile" << "1" << 1609.0 << "1609";
        QTest::newRow("mil") << 0 << "mil" << "10" << 2.54e-4 << "10mil";
        QTest::newRow("inch") << 0 << "inch" << "2" << 0.0508 << "0.0508";
        QTest::newRow("metre") << 0 << "m" << "0.25" << 0.25 << "0.25";
        QTest::newRow("micrometre") << 0 << QString::fromUtf8("\u00b5m") << "20" << 20e-6
                                    << QString::fromUtf8("20\u00b5m");
        QTest::newRow("empty field") << 0 << "mm" << "" << 0.0 << "mm";
        // Text that is no number converts to 0 yet is passed on to the schematic as typed, so the
        // two functions treat bad input differently.
        QTest::newRow("not a number") << 0 << "mm" << "abc" << 0.0 << "abcmm";
        QTest::newRow("GHz") << 1 << "GHz" << "1" << 1e9 << "1GHz";
        QTest::newRow("kHz") << 1 << "kHz" << "3.5" << 3500.0 << "3.5kHz";
    }
    void unitConversions()
    {
        QFETCH(int, kind);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        QFETCH(double, si);
        QFETCH(QString, schematic);
        UnitComboBox box(kind, -1);
        box.setCurrentIndex(box.findText(unit));
        // findText gives -1 for an unknown unit, so a misspelt row fails here rather than being
        // converted in some other unit.
        QVERIFY(box.currentIndex() >= 0);
        QLineEdit field(text);
        QCOMPARE(box.toSI(&field), si);
        QCOMPARE(box.schematicText(&field), schematic);
    }

    void unitSelectorContents()
    {
        // A second argument of -1 leaves the default unit, mm or GHz; 0 picks the item at that
        // index, the micrometre.
        UnitComboBox length(0, -1), frequency(1, -1), micro(0, 0);
        QCOMPARE(length.currentText(), QString("mm"));
        QCOMPARE(frequency.currentText(), QString("GHz"));
        QCOMPARE(micro.currentText(), QString::fromUtf8("\u00b5m"));
        QStringList texts;
        for (int i = 0; i < length.count(); ++i)
            texts << length.itemText(i);
        QCOMPARE(texts, (QStringList{QString::fromUtf8("\u00b5m"), "mm", "cm", "m", "km", "mil", "inch", "foot",
                                     "yard", "mile"}));
        QCOMPARE(frequency.count(), 5);
        QCOMPARE(frequency.itemText(4), QString("THz"));
    }

    void fromSIWritesInTheSelectedUnit()
    {
        UnitComboBox box(0, 1);
        QLineEdit field;
        box.fromSI(2.54e-4, &field);
        QCOMPARE(field.text(), QString("0.254"));
        box.setCurrentIndex(box.findText("mil"));
        // One mil is 2.54e-5 m, so this is a third of a mil, and the expected text shows the
        // rounding to six digits.
        box.fromSI(1.0 / 3 * 2.54e-5, &field);
        QCOMPARE(field.text(), QString("0.333333"));
    }

    void materialSelector()
    {
        QuantityBox box(quantities::resistivityList);
        QCOMPARE(box.lineEdit()->text(), QString("1.72e-8"));
        QCOMPARE(box.count(), 11);
        // An editable combo box has a completer by default, which could extend a typed number to
        // the text of a list item.
        QVERIFY(box.completer() == nullptr);
        const int tin = box.findText("12.4e-8  tin");
        QVERIFY(tin > 0);
        box.setCurrentIndex(tin);
        // setCurrentIndex alone does not count as a user's choice and emits no activated signal.
        // Calling the slot by hand keeps the test independent of that; afterwards only the number
        // is left in the field.
        box.slotSetIndex();
        QCOMPARE(box.lineEdit()->text(), QString("12.4e-8"));
        QCOMPARE(box.count(), 11); // choosing adds no item
        // The field refuses negative numbers.
        int pos = 0;
        QString negative = "-1";
        QVERIFY(box.lineEdit()->validator()->validate(negative, pos) != QValidator::Acceptable);
        QuantityBox permeability(quantities::permeabilityList);
        QCOMPARE(permeability.currentText(), QString("0.999994"));
    }

    void fixedPictureMode()
    {
        GraphicWidget w;
        QVERIFY(!w.hasPicture());
        QCOMPARE(w.minimumSize(), QSize(200, 150));
        const QByteArray png = pictureData(":/pictures/microstrip.png");
        QVERIFY(!png.isEmpty());
        w.setPicture(reinterpret_cast<const uchar *>(png.constData()), int(png.size()));
        QVERIFY(w.hasPicture());
        QCOMPARE(w.size(), QSize(220, 170));
        QCOMPARE(w.minimumSize(), QSize(220, 170));
        QCOMPARE(w.maximumSize(), QSize(220, 170));
        // The wheel does nothing while a picture is shown.
        wheel(w, 120);
        QCOMPARE(w.zoom(), 1.0);
        // Data that is no image falls back to drawing mode instead of an empty fixed picture.
        w.setPicture(reinterpret_cast<const uchar *>("garbage"), 7);
        QVERIFY(!w.hasPicture());
        // QWIDGETSIZE_MAX is Qt's value for no upper limit, so the fixed size has been released
        // again.
        QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    // Every registered line type has its picture embedded, named after the type,
    // and no picture is embedded for a type that does not exist.
    void everyPictureIsEmbedded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QSize>("size");
        HeadlessRowView view;
        for (const LineType &type : lineTypes()) {
            const QString name = type.name;
            QTest::newRow(type.name) << name << type.create(&view)->pictureResource()
                                     << (name == "arbitrary" ? QSize(220, 130) : QSize(220, 170));
        }
    }
    void everyPictureIsEmbedded()
    {
        QFETCH(QString, name);
        QFETCH(QString, resource);
        QFETCH(QSize, size);
        QCOMPARE(resource, ":/pictures/" + name + ".png");
        const QImage image(resource);
        // A resource that is missing or cannot be decoded leaves a null image of size 0 x 0, so
        // this check covers loading too.
        QCOMPARE(image.size(), size);
    }
    void noPictureWithoutALineType()
    {
        QStringList registered;
        for (const LineType &type : lineTypes())
            registered << QString(type.name) + ".png";
        const QStringList embedded = QDir(":/pictures").entryList(QDir::Files);
        QVERIFY(!embedded.isEmpty());
        for (const QString &file : embedded)
            QVERIFY2(registered.contains(file), qPrintable(file));
        // Directory entries are distinct and each one is registered by now, so equal counts prove
        // that the two sets match.
        QCOMPARE(embedded.size(), registered.size());
    }

    void wheelZoomLimits()
    {
        GraphicWidget w;
        w.resize(300, 200);
        for (int i = 0; i < 100; ++i)
            wheel(w, 240);
        QCOMPARE(w.zoom(), GraphicWidget::maxZoom);
        for (int i = 0; i < 300; ++i)
            wheel(w, -240);
        QCOMPARE(w.zoom(), GraphicWidget::minZoom);
        w.resetView();
        QCOMPARE(w.zoom(), 1.0);
        QCOMPARE(w.offset(), QPointF(0, 0));
        // One step in: zoom 1 + 120/500, and the point under the mouse stays in place.
        wheel(w, 120, QPointF(100, 50));
        QCOMPARE(w.zoom(), 1.24);
        // The shift is -0.24 times the distance from the origin of the view, here the bottom left
        // corner: x gives -24, and y gives -0.24 * (50 - 200) = 36.
        QCOMPARE(w.offset().x(), -0.24 * 100);
        QCOMPARE(w.offset().y(), -0.24 * (50 - 200));
        wheel(w, -120, QPointF(100, 50));
        QCOMPARE(w.zoom(), 1.0);
    }

    void panningByDragging()
    {
        GraphicWidget w;
        w.resize(300, 200);
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // The button argument is empty for a move; the held left button in the next one makes this
        // a drag from (10, 10) to (40, 5).
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 5), w.mapToGlobal(QPointF(40, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QCOMPARE(w.offset(), QPointF(30, -5));
        // No release event was sent, so the widget has to go by the buttons held during the move,
        // not by the earlier press.
        QMouseEvent hover(QEvent::MouseMove, QPointF(90, 90), w.mapToGlobal(QPointF(90, 90)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &hover); // no button held: no panning
        QCOMPARE(w.offset(), QPointF(30, -5));
    }

    void drawingMode()
    {
        // Domain 0..10 x 0..10 in a 202 x 203 widget: 20 pixels per unit.
        QRectF domain(0, 0, 10, 10);
        QList<CrossSectionPolygon> shapes;
        CrossSectionPolygon line;
        line.color = QColor(255, 0, 0);
        // permittivity doubles as the kind of shape: signal and ground are special values, while
        // the dielectric below carries an ordinary number, 4.
        line.permittivity = CrossSectionPolygon::signal;
        line.points << QPointF(1, 5) << QPointF(9, 5);
        CrossSectionPolygon conductor;
        conductor.color = QColor(0, 0, 255);
        conductor.permittivity = CrossSectionPolygon::ground;
        conductor.points << QPointF(3, 7) << QPointF(7, 7) << QPointF(7, 9) << QPointF(3, 9) << QPointF(3, 7);
        CrossSectionPolygon dielectric;
        dielectric.color = QColor(0, 255, 0);
        dielectric.permittivity = 4;
        dielectric.points << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10) << QPointF(0, 10) << QPointF(0, 0);
        // The dielectric comes last although it fills the whole domain: painted in list order it
        // would hide the other two.
        shapes << line << conductor << dielectric;

        GraphicWidget w;
        w.setScene(&domain, &shapes);
        w.resize(202, 203);
        const QImage image = w.grab().toImage();
        // Maps domain coordinates to pixels, with y turned round because rows count downwards: (5,
        // 2) is column 101, row 160.
        auto at = [&](double x, double y) { return image.pixelColor(int(1 + 20 * x), int(200 - 20 * y)); };
        QCOMPARE(at(5, 2), QColor(0, 255, 0)); // dielectric filled
        QCOMPARE(at(5, 8), QColor(0, 0, 255)); // conductor over the dielectric
        QCOMPARE(at(5, 5), QColor(255, 0, 0)); // the open line over both
        // The open line is four pixels thick (twice the two-pixel outline).
        int red = 0;
        // Column 101 is x = 5, which the line crosses. The loose colour limits leave room for
        // blended edge pixels.
        for (int y = 0; y < image.height(); ++y)
            red += image.pixelColor(101, y).red() > 200 && image.pixelColor(101, y).green() < 60;
        QVERIFY2(red >= 3 && red <= 5, qPrintable(QString::number(red)));
        // The conductor outline reaches one pixel beyond its area.
        QCOMPARE(at(5, 9) , QColor(0, 0, 255));

        // An empty domain is not drawn (and does not divide by zero).
        QRectF empty;
        w.setScene(&empty, &shapes);
        const QImage blank = w.grab().toImage();
        QVERIFY(blank.pixelColor(100, 100) != QColor(0, 255, 0));
    }
};

int main(int argc, char *argv[])
{
    // A resource collection linked in from a static library is not registered by itself; this call
    // does it before a test opens :/pictures.
    Q_INIT_RESOURCE(linecalc);
    QApplication app(argc, argv);
    TstWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_widgets.moc"
