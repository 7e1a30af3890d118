// A line model bound to a headless row view, as the window would drive it.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

#include <QString>

#include "headlessrowview.h"
#include "quantities.h"

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace harness {

// Unit indices of the length and frequency selectors.
enum { um = 0, mm = 1, cm = 2, m = 3, km = 4, mil = 5, inch = 6, foot = 7, yard = 8, mile = 9 };
enum { Hz = 0, kHz = 1, MHz = 2, GHz = 3, THz = 4 };

template <class Model>
struct Bench {
    HeadlessRowView view;
    std::unique_ptr<Model> model;

    // Extra arguments go before the view (the backside flag of the coplanar lines).
    template <class... Args>
    explicit Bench(Args... args)
    {
        model = std::make_unique<Model>(args..., &view);
        model->setupGui();
    }

    // Types a text into a parameter row, optionally choosing a unit first.
    Bench &set(int row, const QString &text, int unit = -1)
    {
        if (unit >= 0)
            view.setUnitIndex(row, unit);
        view.setParameterText(row, text);
        return *this;
    }

    Bench &calculate()
    {
        model->calculate();
        return *this;
    }

    // Types a wanted value into an RF row and runs the synthesis pass.
    Bench &synthesize(int rfRow, const QString &text)
    {
        view.setRfText(rfRow, text);
        model->synthesizeFrom(rfRow);
        return *this;
    }

    Bench &choose(int row)
    {
        view.setChoiceChecked(row, true);
        return *this;
    }

    QString param(int row) const { return view.parameters[row].text; }
    QString rf(int row) const { return view.rf[row].text; }
    QString result(int row) const { return view.results[row].text; }
    double paramValue(int row) const { return view.parameters[row].text.toDouble(); }
};

// A bench on an ideal conductor surface (roughness 0, conductor μr 1), so that
// the loss rows show alphaC·k and closed-form references apply directly.
template <class Model>
struct SmoothLine : Bench<Model> {
    template <class... Args>
    explicit SmoothLine(Args... args) : Bench<Model>(args...)
    {
        this->view.setParameterText(5, "0");
        this->view.setParameterText(4, "1");
    }
};

// The number a result text starts with ("0.123000 dB" gives 0.123).
inline double leadingNumber(const QString &text) { return text.section(' ', 0, 0).toDouble(); }

// Np/m to dB over a line of the given length in metres.
inline double toDb(double alpha, double length) { return alpha * length * 8.685889638065037; }

inline double relErr(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

} // namespace harness
