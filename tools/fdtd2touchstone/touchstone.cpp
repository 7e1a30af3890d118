#include "touchstone.h"

#include <cmath>
#include <cstdio>

namespace {

std::string portName(std::size_t port)
{
    // The writer puts the character 48 + i into the second place.
    return std::string{'S', char(48 + port), '1'};
}

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

} // namespace

std::string extractSParameters(const Dataset& d, SParameters& out)
{
    const DatasetVariable* f = d.find("frequency");
    if (!f || !f->real)
        return "dataset has no frequency variable";
    SParameters sp;
    for (const auto& v : f->values)
        sp.frequency.push_back(v.real());
    for (std::size_t port = 1; port + 48 < 256; ++port) {
        const DatasetVariable* s = d.find(portName(port));
        if (!s)
            break;
        if (s->real || s->values.size() != sp.frequency.size())
            return "variable " + s->name + " does not match the frequency list";
        sp.s.push_back(s->values);
    }
    if (sp.s.empty())
        return "dataset has no S-parameters";
    out = std::move(sp);
    return {};
}

void writeTouchstone(std::ostream& os, const SParameters& sp)
{
    os << "! S-parameters computed by fdtdsim, port 1 excited\n";
    os << "! columns: frequency";
    for (std::size_t i = 0; i < sp.s.size(); ++i)
        os << ", " << portName(i + 1) << " (re, im)";
    os << "\n# Hz S RI R 50\n";
    for (std::size_t k = 0; k < sp.frequency.size(); ++k) {
        os << number(sp.frequency[k]);
        for (const auto& col : sp.s)
            os << ' ' << number(col[k].real()) << ' ' << number(col[k].imag());
        os << '\n';
    }
}

void writeCsv(std::ostream& os, const SParameters& sp)
{
    os << "frequency_Hz";
    for (std::size_t i = 0; i < sp.s.size(); ++i) {
        const std::string n = portName(i + 1);
        os << ',' << n << "_re," << n << "_im," << n << "_dB," << n << "_deg";
    }
    os << '\n';
    for (std::size_t k = 0; k < sp.frequency.size(); ++k) {
        os << number(sp.frequency[k]);
        for (const auto& col : sp.s) {
            const std::complex<double> v = col[k];
            os << ',' << number(v.real()) << ',' << number(v.imag()) << ','
               << number(20.0 * std::log10(std::abs(v))) << ','
               << number(std::arg(v) * 57.29577951308232);
        }
        os << '\n';
    }
}
