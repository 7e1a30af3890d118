// The window's "Line Constants" rows: R', L', G', C' per metre of the current line
// at its frequency (a pair: the even and the odd mode side by side).
#pragma once

#include <QGroupBox>

class QLabel;
class TransmissionLine;

class RlgcBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit RlgcBox(QWidget *parent = nullptr);
    // The values of the model's last calculation; null or no line: the rows are empty.
    void showLine(const TransmissionLine *model);
    // Value texts for the tests: row 0..3 (R', L', G', C'), column 0 (single or even) or 1 (odd).
    QString valueText(int row, int column) const;

private:
    QLabel *header[2] = {};
    QLabel *values[4][2] = {};
};
