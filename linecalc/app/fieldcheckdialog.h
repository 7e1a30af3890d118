// Result of the field-solver check of the current line: the field solution, the
// closed form and their difference per mode, and the solved cross section, which
// the user can open as an arbitrary cross section for further editing.
#pragma once

#include <QDialog>

#include "fieldcheck.h"

class QLabel;
class QPushButton;

class FieldCheckDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FieldCheckDialog(const fieldcheck::Check &check, QWidget *parent = nullptr);

    // The table as shown (rich text), for tests.
    QString resultText() const;
    QPushButton *openButton() const { return openAsArbitrary; }

signals:
    // The user wants the solved definition in the arbitrary line's editor.
    void openDefinition(const QString &definition);

private:
    QLabel *table;
    QPushButton *openAsArbitrary;
};
