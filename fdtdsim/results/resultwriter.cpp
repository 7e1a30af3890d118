// Result dataset file: S-parameters from the port spectra (and the far
// field) as the variables of a dataset, whose bytes the suite's dataset
// format defines.
#include "resultwriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "atomicfile.h"
#include "dataset.h"
#include "farfield.h"
#include "probes.h"
#include "sparameters.h"

namespace {

// The reference points at the entry just appended, so callers fill its values in the same
// statement, before another add can move it.
DatasetVariable& add(Dataset& d, const char* name, bool real, const char* dependency = nullptr)
{
    DatasetVariable v;
    v.name = name;
    v.real = real;
    if (dependency)
        v.dependency = dependency;
    d.variables.push_back(std::move(v));
    return d.variables.back();
}

} // namespace

// Complex division with a fixed outcome for a divisor that is zero or has a NaN part: both parts
// of the quotient are NaN, never infinite or half valid.
std::complex<double> datasetDivide(std::complex<double> b, std::complex<double> a)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(a.real()) || std::isnan(a.imag()) || (a.real() == 0.0 && a.imag() == 0.0))
        return {nan, nan};
    const double d = a.real() * a.real() + a.imag() * a.imag();
    // This is b times the conjugate of a over |a|^2: (1 + 2j) / (1 + j) gives (3 / 2, 1 / 2).
    return {(b.real() * a.real() + b.imag() * a.imag()) / d, (b.imag() * a.real() - b.real() * a.imag()) / d};
}

// Factors that turn a port voltage divided by v1 - |z1| i1 into a wave ratio. The magnitude is 2
// sqrt(|z1 / zi|), and the sign is negative when the two impedances differ in sign, that is, in
// probe polarity. For 50 and 100 ohms the factor is 1.414, for -50 and 50 ohms it is -2. Entry 0
// stays 1 because port 1 is computed from both its waves.
std::vector<double> waveFactors(const std::vector<double>& z)
{
    std::vector<double> w(z.size(), 1.0);
    for (std::size_t i = 1; i < z.size(); ++i)
        w[i] = 2.0 * std::sqrt(std::fabs(z[i] / z[0])) * z[0] / z[i];
    return w;
}

// Returns Re(V conj(I)) at fr, without the factor 1/2 and in the probes' own sign;
// completeRadiation applies both. The frequencies must ascend, as the search stops at the first
// one not below fr.
double inputPower(const std::vector<double>& frequencies, const std::vector<std::complex<double>>& v,
                  const std::vector<std::complex<double>>& i, double fr)
{
    const std::size_t F = std::min({frequencies.size(), v.size(), i.size()});
    if (F == 0)
        return 0.0;
    std::size_t k = 0;
    while (k < F && frequencies[k] < fr)
        ++k;
    std::complex<double> V, I;
    // At or below the first frequency the first value is used, so k - 1 is never formed for k = 0.
    if (k == 0) {
        V = v[0], I = i[0];
    } else if (k == F) {
        // Beyond the band there is nothing to interpolate towards.
        V = v[F - 1], I = i[F - 1];
    } else {
        // t is the weight of the lower neighbour. For 1 and 2 GHz with fr = 1.25 GHz it is 0.75,
        // so the result is a quarter of the upper value and three quarters of the lower.
        const double t = (frequencies[k] - fr) / (frequencies[k] - frequencies[k - 1]);
        V = (1.0 - t) * v[k] + t * v[k - 1];
        I = (1.0 - t) * i[k] + t * i[k - 1];
    }
    return V.real() * I.real() + V.imag() * I.imag();
}

// Checks its inputs, computes the S-parameters, fills content and, if a file name is set, encodes
// and writes the file. Without a name the results stay in content only. False means an input did
// not fit or the output failed; values that are not finite only cause a warning.
bool ResultWriter::writeResults(RadiationSetup* radiation)
{
    const std::size_t F = frequencies.size();
    const std::size_t P = ports.size();
    if (F == 0 || P == 0 || !excitedCurrent)
        return false;

    // Port tables by port number; numbers other than exactly 1 ... P would
    // leave holes in them.
    std::vector<double> z(P, 50.0);
    std::vector<const std::vector<std::complex<double>>*> spectra(P, nullptr);
    for (const VoltageProbe* p : ports) {
        // The range is tested before the number is used as an index, and a slot already filled
        // reveals a duplicate. P ports with distinct numbers from 1 to P fill each slot, so no
        // null pointer is left for the loops below.
        if (p->number < 1 || std::size_t(p->number) > P || spectra[p->number - 1]) {
            std::fprintf(stderr, "ERROR: Port numbers must be 1 to %d, each once.\n", int(P));
            return false;
        }
        z[p->number - 1] = p->impedance;
        spectra[p->number - 1] = &p->spectrum;
    }
    // From here on spectra are indexed up to F - 1 without further checks.
    for (const auto* s : spectra)
        if (s->size() < F)
            return false;
    if (excitedCurrent->spectrum.size() < F)
        return false;
    // The further columns are either absent or complete: one for each port after the first, each
    // with P blocks of F values.
    for (const auto& column : otherColumns)
        if (otherColumns.size() != P - 1 || column.size() != P * F)
            return false;

    // A temporary beside the target, renamed over it once complete: a full
    // disk or a kill never leaves a partial result in place of an old one.
    AtomicFile output;
    std::string error;
    const bool toFile = !fileName.empty();
    // Opened before the computation, so a target that cannot be opened is reported before the far
    // field is worked out.
    if (toFile && !output.open(fileName, error)) {
        std::fprintf(stderr, "ERROR: %s.\n", error.c_str());
        return false;
    }

    const std::vector<double> w = waveFactors(z);
    const double z1 = std::fabs(z[0]);
    std::vector<std::complex<double>> s(P * F);
    for (std::size_t k = 0; k < F; ++k) {
        const std::complex<double> v = (*spectra[0])[k];
        const std::complex<double> i = excitedCurrent->spectrum[k];
        // The current into the port is -i, hence the minus in the incident wave. The polarity of
        // port 1 and the factor 1 / (2 sqrt(z1)) are left out: they cancel in S11, and w brings
        // them in for the other ports.
        const std::complex<double> a = v - z1 * i;
        const std::complex<double> b = v + z1 * i;
        s[k] = datasetDivide(b, a);
        for (std::size_t p = 1; p < P; ++p)
            s[p * F + k] = datasetDivide((*spectra[p])[k], a) * w[p];
    }
    std::vector<LinePortResult> lines;
    // Line ports replace the lumped result computed above.
    if (!linePorts.empty())
        s = lineResults(z, spectra, lines);
    // A complete first column takes precedence, but lineResults must still run before it, since it
    // fills lines and prints the checks of the line ports.
    if (!linePorts.empty() && firstColumn.size() == P * F)
        s = firstColumn;
    nonFinite = 0;
    for (const auto& v : s)
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
            ++nonFinite;
    for (const auto& column : otherColumns)
        for (const auto& v : column)
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
                ++nonFinite;

    // Cleared first, because the entries below are appended and a second call would otherwise add
    // to the old ones.
    content.dataset = Dataset{};
    content.impedance.clear();
    content.radiationFrequencies.clear();
    for (double r : z)
        content.impedance.push_back(std::fabs(r));
    Dataset& d = content.dataset;
    for (std::size_t p = 1; p <= P; ++p) {
        // 48 is the character code of 0, so p = 2 gives the name S21.
        const char name[4] = {'S', char(48 + p), '1', 0};
        add(d, name, false, "frequency").values.assign(s.begin() + (p - 1) * F, s.begin() + p * F);
    }
    for (std::size_t k = 2; k <= P && !otherColumns.empty(); ++k)
        for (std::size_t p = 1; p <= P; ++p) {
            const char name[4] = {'S', char(48 + p), char(48 + k), 0};
            // Column 0 belongs to port 2, because port 1's column is s itself.
            const auto& column = otherColumns[k - 2];
            add(d, name, false, "frequency").values.assign(column.begin() + (p - 1) * F, column.begin() + p * F);
        }
    if (!otherColumns.empty()) {
        std::vector<std::complex<double>> impedance;
        for (double r : z)
            impedance.emplace_back(std::fabs(r));
        add(d, "port_impedance", true).values = std::move(impedance);
    }
    if (radiation) {
        // The main setup goes first, since addRadiation takes the angles of the whole set from the
        // front entry.
        std::vector<RadiationSetup*> patterns{radiation};
        patterns.insert(patterns.end(), furtherRadiation.begin(), furtherRadiation.end());
        addRadiation(d, patterns, *spectra[0]);
        for (const RadiationSetup* r : patterns)
            content.radiationFrequencies.push_back(double(r->frequency));
    }
    add(d, "frequency", true).values.assign(frequencies.begin(), frequencies.end());
    // Adds nothing for a run without line ports, where lines is still empty.
    addLineEntries(d, lines);

    if (toFile) {
        std::vector<unsigned char> bytes;
        if (wantsHdf5(fileName)) {
            error = encodeResultsHdf5(content, bytes);
            if (!error.empty()) {
                std::fprintf(stderr, "ERROR: %s: %s.\n", fileName.c_str(), error.c_str());
                return false;
            }
        } else {
            bytes = encodeDataset(d);
            // Bytes 12 to 15 form a little-endian 32-bit number: 64, 1, 0, 0 give 64 + 256 = 320.
            // Each byte is widened before its shift so that the top one cannot reach a sign bit.
            headerSize = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 |
                         uint32_t(bytes[15]) << 24;
        }
        if (!writeBytes(output, bytes))
            return false;
    }
    if (nonFinite)
        std::fprintf(stderr,
                     "WARNING: %zu of the %zu S-parameter values are not finite (NaN or infinite); "
                     "they are in the result file as they are.\n",
                     nonFinite, s.size() * (1 + otherColumns.size()));
    return true;
}

// Writes the bytes and commits them. On a short write the output is abandoned, with errno handed
// over before another call can change it.
bool ResultWriter::writeBytes(AtomicFile& output, const std::vector<unsigned char>& bytes)
{
    std::string error;
    // A full disk shows up here for a file larger than the stream's buffer,
    // else as a stream error at the final flush.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) != bytes.size()) {
        output.abandon(errno, error);
        std::fprintf(stderr, "ERROR: %s.\n", error.c_str());
        return false;
    }
    if (!output.commit(error)) {
        std::fprintf(stderr, "ERROR: %s.\n", error.c_str());
        return false;
    }
    return true;
}

// Completes each setup, then joins their values into shared entries. The setups must share the
// angle grid of the first, whose counts and angles are used for the whole set.
void ResultWriter::addRadiation(Dataset& d, const std::vector<RadiationSetup*>& patterns,
                                const std::vector<std::complex<double>>& portVoltage)
{
    std::vector<std::complex<double>> directivity, efficiency, pattern, eAzimuth, eElevation, frequency;
    for (RadiationSetup* r : patterns) {
        const RadiationFigures figures = completeRadiation(*r, portVoltage);
        directivity.emplace_back(figures.directivity);
        efficiency.emplace_back(figures.efficiency);
        frequency.emplace_back(double(r->frequency));
    }
    const RadiationSetup& first = *patterns.front();
    // The cast comes before the product so that it is formed in std::size_t.
    const std::size_t pairs = std::size_t(first.azimuthCount) * first.elevationCount;
    for (const RadiationSetup* r : patterns)
        for (std::size_t i = 0; i < pairs; ++i) {
            pattern.emplace_back(r->pattern[i]);
            eAzimuth.push_back(r->eAzimuth[i]);
            eElevation.push_back(r->eElevation[i]);
        }

    // One frequency keeps the classic entries; several add the frequency as
    // the slowest index of each radiation entry.
    const bool several = patterns.size() > 1;
    // The names run from the fastest index to the slowest, matching the loop above, which appends
    // one whole pattern after another.
    const char* angles = several ? "azimuth elevation radiation_frequency" : "azimuth elevation";
    const char* perFrequency = several ? "radiation_frequency" : nullptr;
    add(d, "radiation", true, angles).values = std::move(pattern);
    add(d, "E_azi", false, angles).values = std::move(eAzimuth);
    add(d, "E_elev", false, angles).values = std::move(eElevation);
    add(d, "directivity_dBi", true, perFrequency).values = std::move(directivity);
    add(d, "efficiency", true, perFrequency).values = std::move(efficiency);
    // These angles are already in degrees, because completeRadiation converted them in the first
    // loop.
    add(d, "azimuth", true).values.assign(first.azimuth.begin(), first.azimuth.end());
    add(d, "elevation", true).values.assign(first.elevation.begin(), first.elevation.end());
    if (several)
        add(d, "radiation_frequency", true).values = std::move(frequency);
}

ResultWriter::RadiationFigures ResultWriter::completeRadiation(RadiationSetup& radiation,
                                                               const std::vector<std::complex<double>>& portVoltage)
{
    // Must come before the power and directivity are read below.
    radiation.computePattern();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double fr = double(radiation.frequency);
    // The radiation frequency is a float: its rounding alone is no reason to warn.
    if (!frequencies.empty() && fr > frequencies.back() * (1.0 + 1e-7))
        std::fprintf(stderr, "WARNING: Radiation frequency above the last output frequency; "
                             "the efficiency uses the input power there.\n");
    // Above the band inputPower returns the value at the last frequency, which is what the warning
    // refers to.
    const double pIn = inputPower(frequencies, portVoltage, excitedCurrent->spectrum, fr);

    // No power through the box: a NaN directivity would look like a result.
    double directivity = nan;
    if (radiation.hasRadiatedPower())
        directivity = 10.0 * std::log10(radiation.maxDirectivity);
    else
        std::fprintf(stderr, "WARNING: No power reached the Huygens box; the directivity is not available.\n");
    double efficiency = nan;
    // The factor -0.5 turns the product into the mean power entering the port: pIn = -0.02 means
    // 0.01 W, so 0.008 W radiated gives 80 percent. A zero or non-finite power leaves the
    // efficiency NaN.
    if (pIn != 0.0 && std::isfinite(pIn))
        efficiency = radiation.radiatedPower * 100.0 / (pIn * -0.5);
    else
        std::fprintf(stderr, "WARNING: No input power at the radiation frequency; the efficiency is not available.\n");

    // Radians become degrees inside the setup itself, so code that reads its angles later sees
    // degrees.
    for (double& a : radiation.azimuth)
        a *= 57.29577951308232;
    for (double& e : radiation.elevation)
        e *= 57.29577951308232;
    return {directivity, efficiency};
}
