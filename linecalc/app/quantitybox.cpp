#include "quantitybox.h"

#include <QLineEdit>

#include "numbervalidator.h"
#include "quantities.h"

QuantityBox::QuantityBox(const char *const table[], QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setCompleter(nullptr);
    // Choosing an entry must not append the edited value as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setValidator(new NumberValidator(this));
    addItems(quantities::materialEntries(table));
    setCurrentIndex(0);
    slotSetIndex();
    connect(this, &QComboBox::textActivated, this, &QuantityBox::slotSetIndex);
}

void QuantityBox::slotSetIndex()
{
    setEditText(itemText(currentIndex()).section(' ', 0, 0));
}
