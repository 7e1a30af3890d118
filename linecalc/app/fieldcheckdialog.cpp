/*
 * Builds the dialog that shows one finished field-solver check as a rich text table: field
 * solution, closed form and difference for impedance, effective permittivity and losses. All the
 * work happens in the constructor, which turns the check into one HTML string, puts it in a label
 * and wires the two buttons. The check itself is not kept: only its definition text is copied, for
 * the signal that hands the cross section back to the window.
 */
#include "fieldcheckdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The check is read only while the constructor runs, so the caller's object need not outlive the
// dialog. Index 0 of its arrays is the single or the even mode, index 1 the odd mode.
FieldCheckDialog::FieldCheckDialog(const fieldcheck::Check &c, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Check with Field Solver"));
    const QString ohm = QString::fromUtf8(" \u03a9"), eps = QString::fromUtf8("\u03b5");
    QString html;
    if (!c.error.isEmpty()) {
        // The label renders rich text, so the error is escaped; a "<" in it would otherwise be
        // taken for a tag.
        html = tr("The field solver cannot check this line:") + "<br>" + c.error.toHtmlEscaped();
    } else {
        html = "<table cellspacing=\"6\"><tr><th></th><th>" + tr("field solution") + "</th><th>" + tr("closed form")
               + "</th><th>" + tr("difference") + "</th></tr>";
        // Values are written with 6 significant digits, differences with 2 decimals: 50.12345678
        // becomes 50.1235 and 0.456 becomes 0.46 %.
        auto row = [&](const QString &name, double field, double closed, double diff, const QString &unit) {
            html += "<tr><td>" + name + "</td><td align=\"right\">" + QString::number(field, 'g', 6) + unit
                    + "</td><td align=\"right\">" + QString::number(closed, 'g', 6) + unit + "</td><td align=\"right\">"
                    + QString::number(diff, 'f', 2) + " %</td></tr>";
        };
        // Losses per metre, as the result rows show them over the line (conductor loss with roughness).
        constexpr double dBPerNeper = 8.685889638065037;
        // Attenuations arrive in neper per metre and are scaled by 20 / ln 10: 0.1 Np/m is shown
        // as 0.868589 dB/m. The difference is a percentage and needs no scaling.
        const QString dBm = " dB/m";
        auto losses = [&](const QString &conductor, const QString &dielectric, int mode) {
            row(conductor, c.alphaC[mode] * dBPerNeper, c.closedAlphaC[mode] * dBPerNeper, c.alphaCDifference(mode),
                dBm);
            row(dielectric, c.alphaD[mode] * dBPerNeper, c.closedAlphaD[mode] * dBPerNeper, c.alphaDDifference(mode),
                dBm);
        };
        const QString a = QString::fromUtf8("\u03b1");
        if (c.coupled) {
            row("Z<sub>even</sub>", c.z[0], c.closedZ[0], c.zDifference(0), ohm);
            row("Z<sub>odd</sub>", c.z[1], c.closedZ[1], c.zDifference(1), ohm);
            row(eps + "<sub>r,eff,even</sub>", c.epsEff[0], c.closedEpsEff[0], c.epsDifference(0), QString());
            row(eps + "<sub>r,eff,odd</sub>", c.epsEff[1], c.closedEpsEff[1], c.epsDifference(1), QString());
            losses(a + "<sub>c,even</sub>", a + "<sub>d,even</sub>", 0);
            losses(a + "<sub>c,odd</sub>", a + "<sub>d,odd</sub>", 1);
        } else {
            row("Z<sub>0</sub>", c.z[0], c.closedZ[0], c.zDifference(0), ohm);
            row(eps + "<sub>r,eff</sub>", c.epsEff[0], c.closedEpsEff[0], c.epsDifference(0), QString());
            losses(a + "<sub>c</sub>", a + "<sub>d</sub>", 0);
        }
        html += "</table><p>" + tr("Quasi-static boundary element solution with %1 elements; the closed form "
                                   "is taken without dispersion.").arg(c.unknowns)
                + "<br>"
                + tr("Losses at the line's frequency: conductor loss (%1<sub>c</sub>, with the roughness factor) "
                     "from the current of the field solution, dielectric loss (%1<sub>d</sub>) from its dielectric "
                     "filling.").arg(a);
        if (c.borderWarning)
            html += "<br><b>" + tr("The field reaches the border of the solved domain; the check may be inaccurate.")
                    + "</b>";
        html += "</p>";
    }
    table = new QLabel(html);
    table->setTextFormat(Qt::RichText);
    table->setTextInteractionFlags(Qt::TextSelectableByMouse);

    openAsArbitrary = new QPushButton(tr("Open as Arbitrary Cross Section"));
    // After a failed check, or without a definition text, there is nothing to open, so the button
    // stays grey.
    openAsArbitrary->setEnabled(c.error.isEmpty() && !c.definition.isEmpty());
    // With this off and Close as the default button, Enter closes the dialog and does not replace
    // the user's definition.
    openAsArbitrary->setAutoDefault(false);
    auto *close = new QPushButton(tr("Close"));
    close->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(openAsArbitrary);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(buttons);

    // Copied into the lambda by value, because the click comes long after the constructor's
    // reference may have ended.
    const QString definition = c.definition;
    // The signal goes out before accept(), so directly connected receivers have finished with the
    // definition when the dialog closes.
    connect(openAsArbitrary, &QPushButton::clicked, this, [this, definition] {
        emit openDefinition(definition);
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString FieldCheckDialog::resultText() const { return table->text(); }
