// Validator of the value fields: non-negative numbers with a decimal point or
// a decimal comma, in any locale, and no group separators. It accepts exactly
// what the rows can read, so a typed value is never read as something else.
#pragma once

#include <QValidator>

class NumberValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A field text the rows can use: empty (reads as 0) or a finite number.
bool isReadableNumber(const QString &text);
