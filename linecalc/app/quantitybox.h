// Editable selector of a material value: the list offers typical materials
// ("value  description"), the edit field holds the value itself.
#pragma once

#include <QComboBox>

class QuantityBox : public QComboBox
{
    Q_OBJECT
public:
    // table: key, then the shown entries, ended by nullptr.
    explicit QuantityBox(const char *const table[], QWidget *parent = nullptr);

public slots:
    void slotSetIndex();
};
