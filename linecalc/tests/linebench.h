// A line model of the closed-form family bound to a headless row view, as the window drives it.
#pragma once

#include <cmath>
#include <memory>
#include <ostream>

#include <QString>

#include "headlessrowview.h"

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace bench {

enum { um = 0, mm = 1, cm = 2, m = 3, km = 4, mil = 5, inch = 6, foot = 7, yard = 8, mile = 9 };
enum { Hz = 0, kHz = 1, MHz = 2, GHz = 3, THz = 4 };

template <class Model>
struct Line {
    HeadlessRowView view;
    std::unique_ptr<Model> model;

    template <class... Args>
    explicit Line(Args... args)
    {
        model = std::make_unique<Model>(args..., &view);
        model->setupGui();
        // Ideal conductor surface unless a test asks for roughness: the loss rows then show alphaC·k.
        view.setParameterText(5, "0");
        view.setParameterText(4, "1");
    }

    Line &set(int row, const QString &text, int unit = -1)
    {
        if (unit >= 0)
            view.setUnitIndex(row, unit);
        view.setParameterText(row, text);
        return *this;
    }
    Line &calculate()
    {
        model->calculate();
        return *this;
    }
    Line &synthesize(int rfRow, const QString &text)
    {
        view.setRfText(rfRow, text);
        model->synthesizeFrom(rfRow);
        return *this;
    }
    Line &choose(int row)
    {
        view.setChoiceChecked(row, true);
        return *this;
    }

    QString param(int row) const { return view.parameters[row].text; }
    QString rf(int row) const { return view.rf[row].text; }
    QString result(int row) const { return view.results[row].text; }
    double paramValue(int row) const { return view.parameters[row].text.toDouble(); }
};

// The number a result text starts with ("0.123000 dB" gives 0.123).
inline double leadingNumber(const QString &text) { return text.section(' ', 0, 0).toDouble(); }

// Np/m to dB over a line of the given length in metres.
inline double toDb(double alpha, double length) { return alpha * length * 8.685889638065037; }

inline double relErr(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

} // namespace bench
