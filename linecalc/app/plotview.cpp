/*
 * Builds a dialog that sweeps one input row of a transmission line and charts one or two results
 * against it. The constructor copies the caller's rows into a private row view and creates a model
 * that works on it, so each sweep leaves the caller's rows alone. A plot request reads the range
 * controls, converts them to SI, stores the computed points and redraws the axes and series from
 * them. The CSV export reads those stored points, while the PNG export grabs the chart as it is
 * shown. A sweep therefore has to run before there is CSV data to write.
 */
#include "plotview.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

#include "linetypes.h"
#include "outputfile.h"
#include "quantities.h"
#include "transmissionline.h"

namespace {

// Row names may carry rich-text tags, which a combo box would show literally; "Z<sub>0</sub>"
// becomes "Z0".
QString plain(const QString &name)
{
    QString s = name;
    s.remove(QRegularExpression("<[^>]*>"));
    return s.trimmed();
}

// SI value of one unit of the row's selector (1 for rows without a unit).
double unitFactor(const RowView &v, int row)
{
    // Converting the text "1" gives the factor itself: 0.001 with millimetres chosen. Multiplying
    // by it turns a typed value into SI, dividing turns a swept value back.
    return rows::hasUnit(row) ? quantities::toSI("1", rows::unitKind(row), v.unitIndex(row)) : 1.0;
}

// 20 / ln(10), the decibels in one neper: 0.1 Np/m is about 0.869 dB/m.
constexpr double dBPerNeper = 8.685889638065037;

} // namespace

PlotView::PlotView(const LineType &type, const RowView &source, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Sweep and Plot"));
    // The model gets the address of the view member. The view is declared before the model in the
    // class, so it is destroyed after it and the pointer stays valid for the model's whole life.
    model = type.create(&view);
    // Has to come before the sweep list is filled, which goes by the names and visibility of the
    // rows in the private view.
    model->setupGui();
    for (int r = 0; r < rows::parameterCount; ++r) {
        if (!rows::exists(r))
            continue;
        view.setUnitIndex(r, source.unitIndex(r));
        view.setParameterText(r, source.parameterText(r));
        if (rows::hasChoice(r))
            view.setChoiceChecked(r, source.isChoiceChecked(r));
    }
    model->calculate();

    rowBox = new QComboBox;
    rowBox->addItem(tr("Frequency"), rows::frequency);
    // Only rows that this line type labels and shows can be swept. The row number travels as item
    // data, because the position in the list depends on which rows were left out.
    for (int r : {6, 7, 8, 10, 11, 12, int(rows::length)})
        if (view.parameters[r].nameVisible && view.parameters[r].fieldVisible && !view.parameters[r].name.isEmpty())
            rowBox->addItem(plain(view.parameters[r].name), r);
    fromEdit = new QLineEdit;
    toEdit = new QLineEdit;
    unitLabel = new QLabel;
    countBox = new QSpinBox;
    countBox->setRange(2, 10000);
    countBox->setValue(101);
    logBox = new QCheckBox(tr("logarithmic"));
    leftBox = new QComboBox;
    rightBox = new QComboBox;
    // Only the right axis can be left empty; the left one always has a quantity to choose.
    rightBox->addItem(tr("(none)"), int(None));
    for (Quantity q : {Impedance, EffectivePermittivity, ConductorLoss, DielectricLoss, TotalLoss, Angle}) {
        leftBox->addItem(quantityName(q), int(q));
        rightBox->addItem(quantityName(q), int(q));
    }
    messageLabel = new QLabel;

    auto *plot = new QPushButton(tr("Plot"));
    auto *dispersion = new QPushButton(tr("Dispersion: ") + QString::fromUtf8("\u03b5") + tr("eff(f), Z0(f)"));
    auto *csv = new QPushButton(tr("Export CSV..."));
    auto *png = new QPushButton(tr("Export PNG..."));
    auto *close = new QPushButton(tr("Close"));
    // Push buttons in a QDialog are auto-default, so without these calls Enter in a range field
    // would press one of them.
    plot->setAutoDefault(false);
    dispersion->setAutoDefault(false);
    csv->setAutoDefault(false);
    png->setAutoDefault(false);
    close->setAutoDefault(false);

    chartObject = new QChart;
    chartObject->legend()->setAlignment(Qt::AlignBottom);
    chartView = new QChartView(chartObject);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(480, 320);

    auto *controls = new QGridLayout;
    controls->addWidget(new QLabel(tr("Sweep")), 0, 0);
    controls->addWidget(rowBox, 0, 1);
    controls->addWidget(new QLabel(tr("from")), 0, 2);
    controls->addWidget(fromEdit, 0, 3);
    controls->addWidget(new QLabel(tr("to")), 0, 4);
    controls->addWidget(toEdit, 0, 5);
    controls->addWidget(unitLabel, 0, 6);
    controls->addWidget(new QLabel(tr("points")), 1, 2);
    controls->addWidget(countBox, 1, 3);
    controls->addWidget(logBox, 1, 5);
    controls->addWidget(new QLabel(tr("Left axis")), 2, 0);
    controls->addWidget(leftBox, 2, 1);
    controls->addWidget(new QLabel(tr("Right axis")), 2, 2);
    controls->addWidget(rightBox, 2, 3, 1, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {plot, dispersion, csv, png})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(chartView, 1);
    layout->addWidget(messageLabel);
    layout->addLayout(buttons);

    // Connected only after the list is filled: adding the first item already changes the index,
    // and the slot uses fields created later than that. The direct call at the end then sets the
    // range for the first row.
    connect(rowBox, &QComboBox::currentIndexChanged, this, &PlotView::slotRowChanged);
    connect(plot, &QPushButton::clicked, this, &PlotView::slotPlot);
    connect(dispersion, &QPushButton::clicked, this, &PlotView::slotDispersion);
    connect(csv, &QPushButton::clicked, this, &PlotView::slotExportCsv);
    connect(png, &QPushButton::clicked, this, &PlotView::slotExportPng);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    slotRowChanged();
}

// Defined here because the header only forward-declares TransmissionLine, and the unique_ptr needs
// the full type to delete it.
PlotView::~PlotView() = default;

QString PlotView::quantityName(Quantity q)
{
    const QString eps = QString::fromUtf8("\u03b5");
    switch (q) {
    case Impedance: return tr("Impedance [Ohm]");
    case EffectivePermittivity: return tr("effective ") + eps + "r";
    case ConductorLoss: return tr("Conductor Losses [dB/m]");
    case DielectricLoss: return tr("Dielectric Losses [dB/m]");
    case TotalLoss: return tr("Conductor + Dielectric Losses [dB/m]");
    case Angle: return tr("Angle [degree]");
    case None: break;
    }
    return QString();
}

QString PlotView::lastError() const { return error; }

void PlotView::slotRowChanged()
{
    const int row = rowBox->currentData().toInt();
    const double value = quantities::readNumber(view.parameterText(row));
    const bool frequency = row == rows::frequency;
    // Two decades around the frequency; half to twice a dimension.
    fromEdit->setText(QString::number(frequency ? value / 10 : value / 2, 'g', 6));
    // Both ends stay in the row's own unit. A frequency of 1 gives 0.1 to 10, a dimension of 2
    // gives 1 to 4.
    toEdit->setText(QString::number(frequency ? value * 10 : value * 2, 'g', 6));
    logBox->setChecked(frequency);
    unitLabel->setText(rows::hasUnit(row) ? quantities::unitText(rows::unitKind(row), view.unitIndex(row)) : QString());
}

void PlotView::setSweep(int row, double from, double to, int count, bool logarithmic)
{
    // The row must be chosen first: a changed index runs slotRowChanged, which overwrites the
    // range and the spacing set below. A row that is not in the list leaves the selection as it
    // was.
    const int index = rowBox->findData(row);
    if (index >= 0)
        rowBox->setCurrentIndex(index);
    fromEdit->setText(QString::number(from, 'g', 10));
    toEdit->setText(QString::number(to, 'g', 10));
    countBox->setValue(count);
    logBox->setChecked(logarithmic);
}

void PlotView::setQuantities(Quantity left, Quantity right)
{
    // The left quantity must be a real one, since None is listed only on the right.
    leftBox->setCurrentIndex(leftBox->findData(int(left)));
    rightBox->setCurrentIndex(rightBox->findData(int(right)));
}

void PlotView::slotDispersion()
{
    const double f = quantities::readNumber(view.parameterText(rows::frequency));
    // The frequency is already in the row's unit, as setSweep expects. The 101 points make 100
    // steps over two decades, 50 per decade.
    setSweep(rows::frequency, f / 10, f * 10, 101, true);
    setQuantities(EffectivePermittivity, Impedance);
    slotPlot();
}

void PlotView::slotPlot()
{
    const int row = rowBox->currentData().toInt();
    bool okFrom = false, okTo = false;
    const double from = fromEdit->text().toDouble(&okFrom), to = toEdit->text().toDouble(&okTo);
    linesweep::Range range;
    range.row = row;
    // The range goes to the sweep in SI units: 2 with millimetres chosen becomes 0.002.
    range.from = from * unitFactor(view, row);
    range.to = to * unitFactor(view, row);
    range.count = countBox->value();
    range.logarithmic = logBox->isChecked();
    // Checked before anything is changed, so a refused range leaves the previous points and chart
    // in place.
    if (!okFrom || !okTo || linesweep::points(range).empty()) {
        messageLabel->setText(tr("The sweep range cannot be used (a logarithmic sweep needs two ends of the same sign, neither zero)."));
        return;
    }
    messageLabel->clear();
    // The row's own text is restored afterwards, so that later sweeps start from it.
    const QString keep = view.parameterText(row);
    points = linesweep::run(*model, view, range);
    view.setParameterText(row, keep);
    // Brings the results in the private view back in line with the restored text.
    model->calculate();
    // Remembered apart from the combo box, whose selection may move on before the points are
    // exported.
    sweptRowIndex = row;

    chartObject->removeAllSeries();
    for (QAbstractAxis *axis : chartObject->axes())
        chartObject->removeAxis(axis);
    QAbstractAxis *x;
    if (range.logarithmic) {
        auto *axis = new QLogValueAxis;
        axis->setLabelFormat("%g");
        axis->setMinorTickCount(8);
        x = axis;
    } else {
        auto *axis = new QValueAxis;
        axis->setLabelFormat("%g");
        x = axis;
    }
    x->setTitleText(rowBox->currentText() + (unitLabel->text().isEmpty() ? QString() : " [" + unitLabel->text() + "]"));
    // The x axis has to be in the chart before addSeries runs, which looks it up there to attach
    // its curves.
    chartObject->addAxis(x, Qt::AlignBottom);
    addSeries(Quantity(leftBox->currentData().toInt()), false);
    const Quantity right = Quantity(rightBox->currentData().toInt());
    if (right != None)
        addSeries(right, true);
}

// Adds one y axis with one curve, or with two for a coupled line, where index 0 is the even mode
// and 1 the odd mode. It draws from the stored points and can be called once per side.
void PlotView::addSeries(Quantity q, bool rightAxis)
{
    auto *y = new QValueAxis;
    y->setTitleText(quantityName(q));
    y->setLabelFormat("%g");
    chartObject->addAxis(y, rightAxis ? Qt::AlignRight : Qt::AlignLeft);
    QAbstractAxis *x = chartObject->axes(Qt::Horizontal).value(0);
    const double scale = unitFactor(view, sweptRowIndex);
    const bool coupled = !points.empty() && points.front().coupled;
    // Inverted start values: if no point is finite, lo stays above hi and the axis range is left
    // alone below.
    double lo = INFINITY, hi = -INFINITY;
    for (int mode = 0; mode < (coupled ? 2 : 1); ++mode) {
        auto *series = new QLineSeries;
        series->setName(quantityName(q) + (coupled ? (mode == 0 ? tr(" even") : tr(" odd")) : QString()));
        for (const linesweep::Point &p : points) {
            double v = 0;
            switch (q) {
            case Impedance: v = p.z[mode]; break;
            case EffectivePermittivity: v = p.epsEff[mode]; break;
            case ConductorLoss: v = p.alphaC[mode] * dBPerNeper; break;
            case DielectricLoss: v = p.alphaD[mode] * dBPerNeper; break;
            case TotalLoss: v = (p.alphaC[mode] + p.alphaD[mode]) * dBPerNeper; break;
            case Angle: v = p.angle[mode]; break;
            case None: break;
            }
            // Skipped points would spoil the axis range; the line then joins the neighbours on
            // either side.
            if (!std::isfinite(v))
                continue;
            // Back from SI to the unit in the axis title: 0.002 / 0.001 is drawn at 2.
            series->append(p.value / scale, v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // A series can be attached to an axis only once both belong to the same chart.
        chartObject->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    if (lo <= hi) {
        // A margin of 5 % of the span: 40 to 60 becomes 39 to 61. A flat curve has no span, so 5 %
        // of its value is used (50 gives 47.5 to 52.5), and 1e-12 keeps the range open when it is
        // zero. The axis then rounds the ends outwards to even ticks.
        const double pad = hi > lo ? 0.05 * (hi - lo) : std::max(1e-12, 0.05 * std::fabs(hi));
        y->setRange(lo - pad, hi + pad);
        y->applyNiceNumbers();
    }
}

// An empty path, from a cancelled dialog, stays empty so that the callers can still recognise it.
// "sweep" becomes "sweep.csv", "sweep.txt" becomes "sweep.txt.csv", and "SWEEP.CSV" is kept.
QString PlotView::withExtension(const QString &path, const QString &extension)
{
    // The file dialog returns the name as typed: "sweep" would be a file without a type.
    if (path.isEmpty() || path.endsWith("." + extension, Qt::CaseInsensitive))
        return path;
    return path + "." + extension;
}

bool PlotView::exportCsv(const QString &path)
{
    if (points.empty()) {
        error = tr("Nothing plotted yet.");
        return false;
    }
    // The header of linecalc-cli --sweep, so that scripts read both alike.
    const QByteArray data =
        linesweep::csv(points, linesweep::sweptHeader(sweptRowIndex, view.parameters[sweptRowIndex].name)).toUtf8();
    QString why;
    if (!outputfile::write(path, data, &why)) {
        error = tr("Cannot write %1 (%2); an old file of that name is kept.").arg(path, why);
        return false;
    }
    // Success does not clear the error text, so lastError() says something about a call only when
    // that call returned false.
    return true;
}

bool PlotView::exportPng(const QString &path)
{
    QByteArray data;
    QBuffer buffer(&data);
    QString why;
    // The picture is encoded in memory first, so an encoding failure never reaches the file. It is
    // grabbed from the widget and thus has its current size on screen.
    const bool encoded = buffer.open(QIODevice::WriteOnly) && chartView->grab().save(&buffer, "PNG");
    if (!encoded)
        why = tr("the picture cannot be encoded");
    if (!encoded || !outputfile::write(path, data, &why)) {
        error = tr("Cannot write %1 (%2); an old file of that name is kept.").arg(path, why);
        return false;
    }
    return true;
}

void PlotView::slotExportCsv()
{
    const QString path =
        withExtension(QFileDialog::getSaveFileName(this, tr("Export CSV"), QString(), tr("CSV files (*.csv)")), "csv");
    if (!path.isEmpty() && !exportCsv(path))
        messageLabel->setText(error);
}

void PlotView::slotExportPng()
{
    const QString path =
        withExtension(QFileDialog::getSaveFileName(this, tr("Export PNG"), QString(), tr("PNG images (*.png)")), "png");
    if (!path.isEmpty() && !exportPng(path))
        messageLabel->setText(error);
}
