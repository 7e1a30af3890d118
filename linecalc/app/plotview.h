// Plot of a sweep of one input (frequency or a dimension) over the current line:
// one or two results against it, with PNG and CSV export. The sweep runs on a copy
// of the window's rows, so the window's fields are not touched.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "headlessrowview.h"
#include "linesweep.h"

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TransmissionLine;
struct LineType;

class PlotView : public QDialog
{
    Q_OBJECT
public:
    // Quantities that can be plotted; coupled lines show both modes.
    enum Quantity { None = -1, Impedance, EffectivePermittivity, ConductorLoss, DielectricLoss, TotalLoss, Angle };

    // type: the line type of the window; source: the window's rows to start from.
    PlotView(const LineType &type, const RowView &source, QWidget *parent = nullptr);
    ~PlotView() override;

    // Sets the swept row, its range in the row's unit, the point count and spacing.
    void setSweep(int row, double from, double to, int points, bool logarithmic);
    void setQuantities(Quantity left, Quantity right);

    QComboBox *sweptRow() const { return rowBox; }
    QChart *chart() const { return chartObject; }
    const std::vector<linesweep::Point> &data() const { return points; }
    QString lastError() const;

    // The chosen name with the filter's extension ("csv", "png") unless it already ends in it.
    static QString withExtension(const QString &path, const QString &extension);
    // Writes the data as CSV (the columns of linecalc-cli --sweep) or the plot as PNG.
    // The file is replaced only when it is written whole; false with lastError() set otherwise.
    bool exportCsv(const QString &path);
    bool exportPng(const QString &path);

public slots:
    // Runs the sweep of the controls and redraws.
    void slotPlot();
    // Effective permittivity and impedance over two decades of frequency around f.
    void slotDispersion();

private slots:
    void slotRowChanged();
    void slotExportCsv();
    void slotExportPng();

private:
    void addSeries(Quantity q, bool rightAxis);
    static QString quantityName(Quantity q);

    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    std::vector<linesweep::Point> points;
    int sweptRowIndex = 0;
    QComboBox *rowBox, *leftBox, *rightBox;
    QLineEdit *fromEdit, *toEdit;
    QLabel *unitLabel, *messageLabel;
    QSpinBox *countBox;
    QCheckBox *logBox;
    QChart *chartObject;
    QChartView *chartView;
    QString error;
};
