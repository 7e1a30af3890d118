/*
 * Fills a grid of selectable labels with the per-metre constants that lineexport derives from a
 * line model. New data enters through showLine, which converts both mode slots, formats the
 * numbers and hides the headings and the odd column unless the line is coupled. The constructor
 * ends with showLine(nullptr), so the labels must exist by then.
 */
#include "rlgcbox.h"

#include <QGridLayout>
#include <QLabel>

#include <cmath>

#include "modelsection.h"
#include "rlgc.h"
#include "transmissionline.h"

namespace {

// Six digits with an SI prefix, as the other rows show their numbers.
QString withPrefix(double x, const QString &unit)
{
    if (!std::isfinite(x))
        return QString();
    static const char *const prefixes[] = {"f", "p", "n", "\u00b5", "m", "", "k", "M", "G"};
    // Index 5 is the empty prefix; zero keeps it because its logarithm is not finite. For 2.5e-7
    // the logarithm is about -6.6, a third of that rounds down to -3, so p is 2 and the text
    // starts "250 n".
    int p = 5;
    // Below 1e-15 and from 1e12 up the clamp holds the end prefixes, and the number itself carries
    // the rest.
    if (x != 0)
        p = std::clamp(int(std::floor(std::log10(std::fabs(x)) / 3)) + 5, 0, 8);
    return QString::number(x / std::pow(1000.0, p - 5), 'g', 6) + " " + QString::fromUtf8(prefixes[p]) + unit;
}

} // namespace

RlgcBox::RlgcBox(QWidget *parent) : QGroupBox(tr("Line Constants per Metre"), parent)
{
    setObjectName("rlgcBox");
    auto *grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    header[0] = new QLabel(tr("even"), this);
    header[1] = new QLabel(tr("odd"), this);
    grid->addWidget(header[0], 0, 1);
    grid->addWidget(header[1], 0, 2);
    const QString names[4] = {"R\u2032: ", "L\u2032: ", "G\u2032: ", "C\u2032: "};
    const QString tips[4] = {tr("Series resistance per metre (conductor loss)"), tr("Series inductance per metre"),
                             tr("Shunt conductance per metre (dielectric loss)"), tr("Shunt capacitance per metre")};
    for (int r = 0; r < 4; ++r) {
        auto *name = new QLabel(names[r], this);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        name->setToolTip(tips[r]);
        grid->addWidget(name, r + 1, 0);
        for (int c = 0; c < 2; ++c) {
            values[r][c] = new QLabel(this);
            values[r][c]->setObjectName(QString("rlgc%1_%2").arg(r).arg(c));
            values[r][c]->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            grid->addWidget(values[r][c], r + 1, c + 1);
        }
    }
    showLine(nullptr);
}

void RlgcBox::showLine(const TransmissionLine *model)
{
    const lineexport::Section s = model ? lineexport::sectionOf(*model) : lineexport::Section();
    const bool coupled = model && s.coupled;
    for (QLabel *h : header)
        h->setVisible(coupled);
    const QString units[4] = {QString::fromUtf8("\u03a9/m"), "H/m", "S/m", "F/m"};
    for (int c = 0; c < 2; ++c) {
        const bool shown = c == 0 || coupled;
        // Also runs without a model, on a default section; the texts below are then left empty.
        const lineexport::Rlgc x = lineexport::rlgc(s.mode[c]);
        const double v[4] = {x.r, x.l, x.g, x.c};
        for (int r = 0; r < 4; ++r) {
            values[r][c]->setVisible(shown);
            values[r][c]->setText(model && shown ? withPrefix(v[r], units[r]) : QString());
        }
    }
}

QString RlgcBox::valueText(int row, int column) const
{
    // isHidden reports an explicit hide, so values can be read before the window is shown.
    return values[row][column]->isHidden() ? QString() : values[row][column]->text();
}
