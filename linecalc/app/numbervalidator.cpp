#include "numbervalidator.h"

#include <QRegularExpression>

#include <cmath>

#include "quantities.h"

QValidator::State NumberValidator::validate(QString &input, int &) const
{
    // Everything a number can pass through while it is typed: digits, one decimal
    // mark, an exponent with its sign. Anything else (signs, blanks, letters) is refused.
    static const QRegularExpression partial(QStringLiteral("^\\d*([.,]\\d*)?([eE][+-]?\\d*)?$"));
    if (!partial.match(input).hasMatch())
        return Invalid;
    bool ok = false;
    const double v = quantities::parseNumber(input, &ok);
    return ok && std::isfinite(v) ? Acceptable : Intermediate;
}

bool isReadableNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    bool ok = false;
    const double v = quantities::parseNumber(text, &ok);
    return ok && std::isfinite(v);
}
