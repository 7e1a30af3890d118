// Row view without widgets: plain texts with the values of a first start.
#pragma once

#include "rowview.h"

// Stores the state of the parameter, RF and result rows in public arrays, which models reach
// through the RowView interface and other callers can also read directly. Parameter rows are
// looked up through param(), which turns a bad row number into a null pointer.
class HeadlessRowView : public RowView
{
public:
    // One input row; its text is a number in the unit picked by the unit index, not an SI value.
    struct ParameterRow {
        QString name, toolTip, text;
        int unit = -1; // -1: no unit selector
        bool nameVisible = true, fieldVisible = true, unitVisible = true;
        // Without hasChoice the other two flags cannot be changed through the setters and the row
        // reports as unchecked.
        bool hasChoice = false, choiceVisible = false, choiceChecked = false;
    };
    struct RfRow {
        QString name, toolTip, unit, text;
        bool visible = true;
    };
    struct ResultRow {
        QString name, text;
        bool visible = true;
    };

    HeadlessRowView();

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

    void setPictureTitle(const QString &title) override { pictureTitle = title; }
    void setPicture(const QString &resource) override { picture = resource; }
    // Keeps the addresses only, so both objects must live as long as domain and shapes are used.
    void setScene(const QRectF *d, const QList<CrossSectionPolygon> *s) override { domain = d; shapes = s; }

    // Writing here directly bypasses the setters' checks on unit range and on the single checked
    // choice.
    ParameterRow parameters[rows::parameterCount];
    RfRow rf[rows::rfCount];
    ResultRow results[rows::resultCount];
    QString pictureTitle, picture;
    const QRectF *domain = nullptr;
    const QList<CrossSectionPolygon> *shapes = nullptr;

private:
    // Null stands for a row that does not exist, so callers test the pointer before use.
    ParameterRow *param(int row) { return rows::exists(row) ? &parameters[row] : nullptr; }
    const ParameterRow *param(int row) const { return rows::exists(row) ? &parameters[row] : nullptr; }
};
