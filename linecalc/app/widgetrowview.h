// The models' row view bound to the main window's widgets.
#pragma once

#include "rowview.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class GraphicWidget;
class UnitComboBox;

// Widgets of one parameter row. A null member means that the row has no such widget; WidgetRowView
// tests for it before use.
struct ParameterRow {
    QLabel *name = nullptr;
    QLineEdit *value = nullptr;
    UnitComboBox *unit = nullptr;
    QRadioButton *choice = nullptr;
};

// Unlike those of ParameterRow, these widgets are used without a null test, so all three must be
// set before the view is called.
struct RfRow {
    QLabel *name = nullptr;
    QLineEdit *value = nullptr;
    QLabel *unit = nullptr;
};

// Both labels must be set; they are shown and hidden together.
struct ResultRow {
    QLabel *name = nullptr;
    QLabel *value = nullptr;
};

class WidgetRowView : public RowView
{
public:
    // The arrays are kept as pointers, not copied, so they must outlive the view. They need
    // rows::rfCount and rows::resultCount entries, and a parameter entry for each row that
    // rows::exists() accepts.
    WidgetRowView(ParameterRow *parameters, RfRow *rf, ResultRow *results, QGroupBox *pictureBox,
                  GraphicWidget *picture);

    void setParameterName(int row, const QString &name, const QString &toolTip) override;
    void setParameterNameVisible(int row, bool visible) override;
    QString parameterName(int row) const override;
    QString parameterText(int row) const override;
    void setParameterText(int row, const QString &text) override;
    void setParameterFieldVisible(int row, bool visible) override;
    int unitIndex(int row) const override;
    void setUnitIndex(int row, int index) override;
    void setUnitVisible(int row, bool visible) override;
    void setChoiceVisible(int row, bool visible) override;
    bool isChoiceChecked(int row) const override;
    void setChoiceChecked(int row, bool checked) override;

    void setRfRow(int row, const QString &name, const QString &toolTip, const QString &unit) override;
    bool isRfVisible(int row) const override;
    QString rfText(int row) const override;
    void setRfText(int row, const QString &text) override;

    void setResultName(int row, const QString &name) override;
    void setResultText(int row, const QString &text) override;

    void setPictureTitle(const QString &title) override;
    void setPicture(const QString &resource) override;
    void setScene(const QRectF *domain, const QList<CrossSectionPolygon> *shapes) override;

private:
    // Null for a row outside the array. The row itself is const, but the widgets it points to can
    // still be changed.
    const ParameterRow *param(int row) const;
    const RfRow *rfRow(int row) const;
    const ResultRow *resultRow(int row) const;

    ParameterRow *parameters;
    RfRow *rf;
    ResultRow *results;
    QGroupBox *pictureBox;
    GraphicWidget *picture;
};
