/*
 * Gives access by row number to the widgets of the parameter, RF and result rows, and passes
 * titles, pictures and scenes on to the picture area. Calls for a row go through param, rfRow or
 * resultRow, which turn an unknown row into null; setters then do nothing and getters return an
 * empty text, -1 or false. Parameter rows may lack single widgets, so these are tested one by one,
 * while RF and result rows must be complete.
 */
#include "widgetrowview.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "graphicwidget.h"
#include "unitcombobox.h"

// The arrays are indexed without a further size check: r needs rows::rfCount entries, res needs
// rows::resultCount, and p must cover each row that rows::exists accepts.
WidgetRowView::WidgetRowView(ParameterRow *p, RfRow *r, ResultRow *res, QGroupBox *box, GraphicWidget *pic)
    : parameters(p), rf(r), results(res), pictureBox(box), picture(pic)
{
}

// The const result protects the row's widget pointers, not the widgets, so the setters can work
// through it too.
const ParameterRow *WidgetRowView::param(int row) const
{
    return rows::exists(row) ? &parameters[row] : nullptr;
}

const RfRow *WidgetRowView::rfRow(int row) const
{
    return row >= 0 && row < rows::rfCount ? &rf[row] : nullptr;
}

const ResultRow *WidgetRowView::resultRow(int row) const
{
    return row >= 0 && row < rows::resultCount ? &results[row] : nullptr;
}

void WidgetRowView::setParameterName(int row, const QString &name, const QString &toolTip)
{
    if (auto *p = param(row); p && p->name) {
        p->name->setText(name);
        p->name->setToolTip(toolTip);
    }
}

void WidgetRowView::setParameterNameVisible(int row, bool visible)
{
    if (auto *p = param(row); p && p->name)
        p->name->setVisible(visible);
}

QString WidgetRowView::parameterName(int row) const
{
    auto *p = param(row);
    return p && p->name ? p->name->text() : QString();
}

QString WidgetRowView::parameterText(int row) const
{
    auto *p = param(row);
    return p && p->value ? p->value->text() : QString();
}

void WidgetRowView::setParameterText(int row, const QString &text)
{
    if (auto *p = param(row); p && p->value)
        p->value->setText(text);
}

void WidgetRowView::setParameterFieldVisible(int row, bool visible)
{
    // Rows 1-4 edit through a material selector: show or hide the whole selector.
    if (auto *p = param(row); p && p->value) {
        // The edit field is a child of its selector, so hiding the field alone would leave the
        // rest of the selector on screen. Other rows toggle the field itself.
        QWidget *w = p->value;
        if (row >= rows::permittivity && row <= rows::permeability && w->parentWidget())
            w = w->parentWidget();
        w->setVisible(visible);
    }
}

int WidgetRowView::unitIndex(int row) const
{
    auto *p = param(row);
    return p && p->unit ? p->unit->currentIndex() : -1;
}

void WidgetRowView::setUnitIndex(int row, int index)
{
    // The range check also drops the -1 that unitIndex gives for a row without a unit; passed on,
    // it would clear the selection.
    if (auto *p = param(row); p && p->unit && index >= 0 && index < p->unit->count())
        p->unit->setCurrentIndex(index);
}

void WidgetRowView::setUnitVisible(int row, bool visible)
{
    if (auto *p = param(row); p && p->unit)
        p->unit->setVisible(visible);
}

void WidgetRowView::setChoiceVisible(int row, bool visible)
{
    if (auto *p = param(row); p && p->choice)
        p->choice->setVisible(visible);
}

bool WidgetRowView::isChoiceChecked(int row) const
{
    auto *p = param(row);
    return p && p->choice && p->choice->isChecked();
}

void WidgetRowView::setChoiceChecked(int row, bool checked)
{
    auto *p = param(row);
    if (!p || !p->choice)
        return;
    // An exclusive radio button cannot be unchecked directly.
    const bool exclusive = p->choice->autoExclusive();
    // Switched off for unchecking only: when a button is checked, exclusivity must stay on so that
    // its siblings are cleared. After unchecking, the group may have no checked button at all.
    if (!checked)
        p->choice->setAutoExclusive(false);
    p->choice->setChecked(checked);
    p->choice->setAutoExclusive(exclusive);
}

void WidgetRowView::setRfRow(int row, const QString &name, const QString &toolTip, const QString &unit)
{
    auto *r = rfRow(row);
    if (!r)
        return;
    // Null and empty differ here: QString() hides the row and keeps its old texts, while "" shows
    // it with a blank label. setResultName follows the same rule.
    const bool visible = !name.isNull();
    if (visible) {
        r->name->setText(name);
        r->name->setToolTip(toolTip);
        r->unit->setText(unit);
    }
    r->name->setVisible(visible);
    r->value->setVisible(visible);
    r->unit->setVisible(visible);
}

bool WidgetRowView::isRfVisible(int row) const
{
    // isHidden, not isVisible: the answer must not depend on the window being shown.
    auto *r = rfRow(row);
    // The name label can answer for the whole row because setRfRow switches all three widgets
    // together.
    return r && !r->name->isHidden();
}

QString WidgetRowView::rfText(int row) const
{
    auto *r = rfRow(row);
    return r ? r->value->text() : QString();
}

void WidgetRowView::setRfText(int row, const QString &text)
{
    auto *r = rfRow(row);
    if (!r)
        return;
    r->value->setText(text);
    // setText leaves the cursor at the end, which scrolls a text that does not fit to
    // its end; the start of a number is the part that matters. A field being typed in keeps its cursor.
    if (!r->value->hasFocus())
        r->value->setCursorPosition(0);
}

void WidgetRowView::setResultName(int row, const QString &name)
{
    auto *r = resultRow(row);
    if (!r)
        return;
    const bool visible = !name.isNull();
    if (visible)
        r->name->setText(name);
    r->name->setVisible(visible);
    r->value->setVisible(visible);
}

void WidgetRowView::setResultText(int row, const QString &text)
{
    if (auto *r = resultRow(row))
        r->value->setText(text);
}

void WidgetRowView::setPictureTitle(const QString &title)
{
    pictureBox->setTitle(title);
}

void WidgetRowView::setPicture(const QString &resource)
{
    // A resource that is empty, missing or unreadable leaves this array empty, and the picture
    // then gets null with size 0. The bytes live only until this method returns, so the pointer
    // must not be used after that.
    QByteArray data;
    if (!resource.isEmpty()) {
        QFile file(resource);
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
    }
    picture->setPicture(data.isEmpty() ? nullptr : reinterpret_cast<const uchar *>(data.constData()),
                        int(data.size()));
}

void WidgetRowView::setScene(const QRectF *domain, const QList<CrossSectionPolygon> *shapes)
{
    picture->setScene(domain, shapes);
}
