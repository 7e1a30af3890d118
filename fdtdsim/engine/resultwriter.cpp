// Result dataset file: S-parameters from the port spectra, written as
// "ZarnData", version word, size of the entry block, entries, values; all
// numbers little-endian. After the values comes a checksum record: "ZCRC"
// and the CRC-32 of every byte before it. A reader that takes the values by
// their counts never reaches it.
#include "resultwriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "atomicfile.h"
#include "crc32.h"
#include "farfield.h"
#include "probes.h"
#include "sparameters.h"

namespace {

constexpr uint32_t datasetVersion = 0x03020000u;
constexpr char checksumTag[4] = {'Z', 'C', 'R', 'C'};
// An entry without flagReal holds complex values, 16 bytes each instead of 8, so a wrong flag
// shifts all values after it.
constexpr uint32_t flagPresent = 1u, flagDependency = 2u, flagReal = 4u;

// Splitting by shifts fixes the byte order whatever the host's: 0x03020000 goes out as 00 00 02
// 03.
void putU32(std::FILE* f, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void putDouble(std::FILE* f, double d)
{
    uint64_t v;
    // Copying the bit pattern keeps the value exact, NaN and infinity included.
    std::memcpy(&v, &d, sizeof v);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    std::fwrite(b, 1, 8, f);
}

void putComplex(std::FILE* f, std::complex<double> c)
{
    putDouble(f, c.real());
    putDouble(f, c.imag());
}

} // namespace

// Computes b / a as b times the conjugate of a over |a| squared. A zero or NaN divisor gives NaN
// in both parts, so a frequency without incident wave is marked rather than infinite. Example: 1 /
// 2i has d = 4 and gives 0 - 0.5i.
std::complex<double> datasetDivide(std::complex<double> b, std::complex<double> a)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(a.real()) || std::isnan(a.imag()) || (a.real() == 0.0 && a.imag() == 0.0))
        return {nan, nan};
    const double d = a.real() * a.real() + a.imag() * a.imag();
    return {(b.real() * a.real() + b.imag() * a.imag()) / d, (b.imag() * a.real() - b.real() * a.imag()) / d};
}

// Factors that turn a port voltage over the a of writeResults into a transmission parameter. For
// positive impedances the term equals 2 sqrt(z[0] / z[i]): 50 and 200 ohms give 2 * 2 * 50 / 200 =
// 1, equal impedances give 2. Entry 0 stays 1, as port 1's own value is already a ratio of two
// waves at one impedance.
std::vector<double> waveFactors(const std::vector<double>& z)
{
    std::vector<double> w(z.size(), 1.0);
    for (std::size_t i = 1; i < z.size(); ++i)
        w[i] = 2.0 * std::sqrt(std::fabs(z[i] / z[0])) * z[0] / z[i];
    return w;
}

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
    if (k == 0) {
        V = v[0], I = i[0];
    } else if (k == F) {
        // Beyond the band there is nothing to interpolate towards.
        V = v[F - 1], I = i[F - 1];
    } else {
        // t is the weight of the lower neighbour: between 1 and 2 GHz, fr = 1.25 GHz gives t =
        // 0.75, so three quarters come from k - 1. Voltage and current are interpolated as complex
        // numbers before they are multiplied.
        const double t = (frequencies[k] - fr) / (frequencies[k] - frequencies[k - 1]);
        V = (1.0 - t) * v[k] + t * v[k - 1];
        I = (1.0 - t) * i[k] + t * i[k - 1];
    }
    return V.real() * I.real() + V.imag() * I.imag();
}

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
        // P ports, all in range and none repeated, must fill all P places, so no spectrum pointer
        // below is null. The range tests come first because they guard the index.
        if (p->number < 1 || std::size_t(p->number) > P || spectra[p->number - 1]) {
            std::fprintf(stderr, "ERROR: Port numbers must be 1 to %d, each once.\n", int(P));
            return false;
        }
        z[p->number - 1] = p->impedance;
        spectra[p->number - 1] = &p->spectrum;
    }
    for (const auto* s : spectra)
        if (s->size() < F)
            return false;
    if (excitedCurrent->spectrum.size() < F)
        return false;
    // The further columns are either absent or complete: P - 1 of them, each with P * F values.
    // The entries and values written later rely on these sizes.
    for (const auto& column : otherColumns)
        if (otherColumns.size() != P - 1 || column.size() != P * F)
            return false;

    // A temporary beside the target, renamed over it once complete: a full
    // disk or a kill never leaves a partial result in place of an old one.
    AtomicFile output;
    std::string error;
    if (!output.open(fileName, error)) {
        std::fprintf(stderr, "ERROR: %s.\n", error.c_str());
        return false;
    }
    // The file is built in memory first: the checksum covers the entry block
    // size, which is known only once the entries are written.
    char* image = nullptr;
    std::size_t imageSize = 0;
    // image and imageSize are dependable only after a flush or close of the stream, and the buffer
    // must be released with free.
    file = open_memstream(&image, &imageSize);
    if (!file) {
        output.abandon(errno, error);
        std::fprintf(stderr, "ERROR: %s.\n", error.c_str());
        return false;
    }

    const std::vector<double> w = waveFactors(z);
    const double z1 = std::fabs(z[0]);
    std::vector<std::complex<double>> s(P * F);
    // The current counts as positive out of the port, so a purely incoming wave has v = -z1 * i.
    // With z1 = 50, v = 1 and i = -0.02 this gives a = 2 and b = 0, hence no reflection. a is thus
    // twice the incident voltage, which the 2 in waveFactors makes up for. Values lie port by
    // port, with frequency running fastest.
    for (std::size_t k = 0; k < F; ++k) {
        const std::complex<double> v = (*spectra[0])[k];
        const std::complex<double> i = excitedCurrent->spectrum[k];
        const std::complex<double> a = v - z1 * i;
        const std::complex<double> b = v + z1 * i;
        s[k] = datasetDivide(b, a);
        for (std::size_t p = 1; p < P; ++p)
            s[p * F + k] = datasetDivide((*spectra[p])[k], a) * w[p];
    }
    // Non-finite values are only counted: they are written unchanged and the call still succeeds.
    nonFinite = 0;
    for (const auto& v : s)
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
            ++nonFinite;
    for (const auto& column : otherColumns)
        for (const auto& v : column)
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
                ++nonFinite;

    std::fwrite("ZarnData", 1, 8, file);
    putU32(file, datasetVersion);
    putU32(file, 0); // entry block size, patched below
    headerSize = 0;

    // Entries carry no offsets, so the values further down must follow in exactly this order and
    // with these counts. A new entry needs its values at the matching place.
    for (std::size_t p = 1; p <= P; ++p) {
        char name[4] = {'S', char(48 + p), '1', 0};
        writeVariable(name, uint32_t(F), 0, "frequency");
    }
    for (std::size_t k = 2; k <= P && !otherColumns.empty(); ++k)
        for (std::size_t p = 1; p <= P; ++p) {
            char name[4] = {'S', char(48 + p), char(48 + k), 0};
            writeVariable(name, uint32_t(F), 0, "frequency");
        }
    if (!otherColumns.empty())
        writeVariable("port_impedance", uint32_t(P), flagReal, nullptr);
    std::vector<RadiationSetup*> patterns;
    if (radiation) {
        patterns.push_back(radiation);
        patterns.insert(patterns.end(), furtherRadiation.begin(), furtherRadiation.end());
        // One frequency keeps the classic entries; several add the
        // frequency as the slowest index of each radiation entry.
        const uint32_t count = uint32_t(patterns.size());
        const bool several = count > 1;
        const char* angles = several ? "azimuth elevation radiation_frequency" : "azimuth elevation";
        const char* perFrequency = several ? "radiation_frequency" : nullptr;
        // The first setup's angle counts stand for all patterns, so each further setup must hold
        // at least as many pairs, in the same angle order.
        const uint32_t pairs = radiation->azimuthCount * radiation->elevationCount;
        writeVariable("radiation", pairs * count, flagReal, angles);
        writeVariable("E_azi", pairs * count, 0, angles);
        writeVariable("E_elev", pairs * count, 0, angles);
        writeVariable("directivity_dBi", count, flagReal, perFrequency);
        writeVariable("efficiency", count, flagReal, perFrequency);
        writeVariable("azimuth", radiation->azimuthCount, flagReal, nullptr);
        writeVariable("elevation", radiation->elevationCount, flagReal, nullptr);
        if (several)
            writeVariable("radiation_frequency", count, flagReal, nullptr);
    }
    writeVariable("frequency", uint32_t(F), flagReal, nullptr);

    for (const auto& v : s)
        putComplex(file, v);
    for (const auto& column : otherColumns)
        for (const auto& v : column)
            putComplex(file, v);
    if (!otherColumns.empty())
        for (double r : z)
            putDouble(file, std::fabs(r));
    if (radiation)
        writeRadiation(patterns, *spectra[0]);
    for (double f : frequencies)
        putDouble(file, f);

    // Closing flushes the stream and settles the buffer's address and size, so it must precede any
    // access to image.
    const bool built = std::fclose(file) == 0 && image;
    file = nullptr;
    if (built) {
        // The size word sits at offset 12, after 8 bytes of tag and 4 of version, low byte first.
        // It has to be patched before the checksum is taken, which covers the image but not the
        // "ZCRC" tag.
        for (int i = 0; i < 4; ++i)
            image[12 + i] = char(headerSize >> (8 * i));
        std::fwrite(image, 1, imageSize, output.stream());
        std::fwrite(checksumTag, 1, sizeof checksumTag, output.stream());
        putU32(output.stream(), checksumCrc32(0, image, imageSize));
    }
    std::free(image);
    // A full disk shows up as a stream error at the final flush.
    if (!built)
        output.abandon(ENOMEM, error);
    if (!error.empty() || !output.commit(error)) {
        std::fprintf(stderr, "ERROR: %s.\n", error.c_str());
        return false;
    }
    if (nonFinite)
        std::fprintf(stderr,
                     "WARNING: %zu of the %zu S-parameter values are not finite (NaN or infinite); "
                     "they are in the result file as they are.\n",
                     nonFinite, s.size() * (1 + otherColumns.size()));
    return true;
}

void ResultWriter::writeRadiation(const std::vector<RadiationSetup*>& patterns,
                                  const std::vector<std::complex<double>>& portVoltage)
{
    std::vector<double> directivities, efficiencies;
    // All setups are completed before anything is written, because the patterns and fields come
    // from that call and the angle lists are converted to degrees in it. The figures are kept,
    // since their place in the file is after the fields of all patterns.
    for (RadiationSetup* r : patterns) {
        const RadiationFigures figures = completeRadiation(*r, portVoltage);
        directivities.push_back(figures.directivity);
        efficiencies.push_back(figures.efficiency);
    }
    const RadiationSetup& first = *patterns.front();
    const std::size_t pairs = std::size_t(first.azimuthCount) * first.elevationCount;
    for (const RadiationSetup* r : patterns)
        for (std::size_t i = 0; i < pairs; ++i)
            putDouble(file, r->pattern[i]);
    for (const RadiationSetup* r : patterns)
        for (std::size_t i = 0; i < pairs; ++i)
            putComplex(file, r->eAzimuth[i]);
    for (const RadiationSetup* r : patterns)
        for (std::size_t i = 0; i < pairs; ++i)
            putComplex(file, r->eElevation[i]);
    for (double d : directivities)
        putDouble(file, d);
    for (double e : efficiencies)
        putDouble(file, e);
    for (double a : first.azimuth)
        putDouble(file, a);
    for (double e : first.elevation)
        putDouble(file, e);
    // Written under the same condition as the radiation_frequency entry; with a single pattern
    // neither exists.
    if (patterns.size() > 1)
        for (const RadiationSetup* r : patterns)
            putDouble(file, double(r->frequency));
}

// Computes the pattern, then derives directivity in dBi and efficiency in percent, each NaN with a
// warning when its power is missing. It changes the setup: the angle lists are scaled in place, so
// a second call on the same lists would scale them again.
ResultWriter::RadiationFigures ResultWriter::completeRadiation(RadiationSetup& radiation,
                                                               const std::vector<std::complex<double>>& portVoltage)
{
    radiation.computePattern();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double fr = double(radiation.frequency);
    // The radiation frequency is a float: its rounding alone is no reason to warn.
    if (!frequencies.empty() && fr > frequencies.back() * (1.0 + 1e-7))
        std::fprintf(stderr, "WARNING: Radiation frequency above the last output frequency; "
                             "the efficiency uses the input power there.\n");
    const double pIn = inputPower(frequencies, portVoltage, excitedCurrent->spectrum, fr);

    // No power through the box: a NaN directivity would look like a result.
    double directivity = nan;
    if (radiation.hasRadiatedPower())
        directivity = 10.0 * std::log10(radiation.maxDirectivity);
    else
        std::fprintf(stderr, "WARNING: No power reached the Huygens box; the directivity is not available.\n");
    double efficiency = nan;
    // Power into the port makes pIn negative by the current's sign, and -0.5 turns it into the
    // positive mean input power. Example: pIn = -2 is 1 W in, so 0.8 W radiated gives 80 percent.
    if (pIn != 0.0 && std::isfinite(pIn))
        efficiency = radiation.radiatedPower * 100.0 / (pIn * -0.5);
    else
        std::fprintf(stderr, "WARNING: No input power at the radiation frequency; the efficiency is not available.\n");

    for (double& a : radiation.azimuth)
        a *= 57.29577951308232;
    for (double& e : radiation.elevation)
        e *= 57.29577951308232;
    return {directivity, efficiency};
}

// Appends one entry (flags, count, name, optional dependency) and adds its length to headerSize,
// which writeResults patches in at the end. Strings keep their terminating zero, which is counted
// too: "S11" depending on "frequency" takes 8 + 4 + 10 = 22 bytes. Present and dependency flags
// are set here, so callers pass only flagReal or 0.
void ResultWriter::writeVariable(const char* name, uint32_t count, uint32_t flags, const char* dependency)
{
    flags |= flagPresent;
    if (dependency)
        flags |= flagDependency;
    putU32(file, flags);
    putU32(file, count);
    const std::size_t nameLength = std::strlen(name) + 1;
    std::fwrite(name, 1, nameLength, file);
    headerSize += uint32_t(8 + nameLength);
    if (dependency) {
        const std::size_t depLength = std::strlen(dependency) + 1;
        std::fwrite(dependency, 1, depLength, file);
        headerSize += uint32_t(depLength);
    }
}
