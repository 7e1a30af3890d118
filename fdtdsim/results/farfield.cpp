// Near-to-far-field transform: equivalent surface currents on each face of
// the Huygens box, summed into the far field over the angle grid, then
// directivity and normalised components.
#include <cmath>
#include <vector>

#include "farfield.h"

// Both counts are forced odd by setting the lowest bit, so 360 azimuths become 361 at 1 degree
// spacing with both -180 and +180 present. Odd counts also put a sample exactly on elevation 0 and
// make half a turn a whole number of azimuth steps, which addFace relies on to find opposite
// directions by index.
RadiationSetup::RadiationSetup(float frequency, uint32_t azimuthCount, uint32_t elevationCount, uint32_t margin)
    : azimuthCount(azimuthCount | 1), elevationCount(elevationCount | 1), margin(margin), frequency(frequency)
{
    const double pi = 3.141592653589793;
    azimuth.resize(this->azimuthCount);
    elevation.resize(this->elevationCount);
    for (uint32_t i = 0; i < this->azimuthCount; ++i)
        azimuth[i] = i * 2 * pi / (this->azimuthCount - 1) - pi;
    for (uint32_t i = 0; i < this->elevationCount; ++i)
        elevation[i] = i * pi / (this->elevationCount - 1) - pi / 2;
    const std::size_t pairs = (std::size_t)this->azimuthCount * this->elevationCount;
    // One block holds both components, the azimuth half first. eAzimuth and eElevation point into
    // it, so resizing fields later would leave them dangling.
    fields.resize(2 * pairs);
    eAzimuth = fields.data();
    eElevation = fields.data() + pairs;
    pattern.resize(pairs);
}

namespace {

using cf = std::complex<float>;

// Trapezoid weights of the nodes along one tangential axis.
std::vector<float> nodeWeights(const std::vector<float>& p)
{
    const std::size_t n = p.size();
    std::vector<float> w(n);
    // End nodes own half of their single interval, inner nodes half of both neighbours. Positions
    // 0, 1, 3 give 0.5, 1.5, 1, which sum to the length 3. At least two nodes are required;
    // addFace ensures more than two.
    w[0] = std::fabs(p[1] - p[0]) * 0.5f;
    for (std::size_t i = 1; i + 1 < n; ++i)
        w[i] = std::fabs(p[i + 1] - p[i - 1]) * 0.5f;
    w[n - 1] = std::fabs(p[n - 1] - p[n - 2]) * 0.5f;
    return w;
}

// Complex times real vector component sums without the library's NaN-safe
// complex multiply (the inner loop runs per node and direction).
inline cf mul(cf a, cf b)
{
    return cf(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// Terms are float for speed, but the running sum is double so that small contributions are not
// lost against a large total.
inline void accumulate(std::complex<double>& target, cf term)
{
    target += std::complex<double>((double)term.real(), (double)term.imag());
}

struct NodeCurrents {
    float p[3]; // position relative to the origin
    float w;    // area weight
    cf J[3];    // eta * (n x H)
    cf M[3];    // E x n
};

} // namespace

// Adds one face to the running field sums and to radiatedPower, so call it for each face of the
// box before computePattern. Field arrays hold three components per node, with x varying fastest,
// then y, then z. A shape that is not a flat face returns false before anything has changed.
bool RadiationSetup::addFace(const uint32_t size[3], const double* const coords[3], const std::complex<float>* eSum,
                             const std::complex<float>* hSum)
{
    int normal = -1;
    for (int k = 0; k < 3; ++k)
        if (size[k] == 1 && size[(k + 1) % 3] > 2 && size[(k + 2) % 3] > 2) {
            normal = k;
            break;
        }
    if (normal < 0)
        return false;
    // The tangential axes follow the normal cyclically, so a1, a2, normal stay right-handed. For
    // normal 1 (y) they are 2 (z) and 0 (x).
    const unsigned a1 = (normal + 1) % 3, a2 = (normal + 2) % 3;

    std::vector<float> pos[3];
    for (unsigned k = 0; k < 3; ++k) {
        pos[k].resize(size[k]);
        for (uint32_t i = 0; i < size[k]; ++i)
            pos[k][i] = (float)coords[k][i] - origin[k];
    }
    // The origin is expected inside the box: a face below it faces -axis.
    const float s = pos[normal][0] < 0.0f ? -1.0f : 1.0f;
    const std::vector<float> w1 = nodeWeights(pos[a1]);
    const std::vector<float> w2 = nodeWeights(pos[a2]);

    const float nHat[3] = {normal == 0 ? s : 0.0f, normal == 1 ? s : 0.0f, normal == 2 ? s : 0.0f};
    const float root = std::sqrt(mediumMu * mediumEps);
    const float k = frequency * 6.2831855f * 3.335641e-09f * root;
    // Scaling J by the impedance gives it the same unit as M, so the direction loop can add the
    // two directly.
    const float eta = std::sqrt(mediumMu / mediumEps) * 376.73032f;

    const std::size_t nodes = (std::size_t)size[0] * size[1] * size[2];
    std::vector<NodeCurrents> cur(nodes);
    std::size_t idx = 0;
    for (uint32_t z = 0; z < size[2]; ++z)
        for (uint32_t y = 0; y < size[1]; ++y)
            for (uint32_t x = 0; x < size[0]; ++x, ++idx) {
                const uint32_t at[3] = {x, y, z};
                const cf* E = eSum + 3 * idx;
                const cf* H = hSum + 3 * idx;
                const float wa = w1[at[a1]], wb = w2[at[a2]];

                // Normal component of half the real part of E x conj(H), times the node area. The
                // factor s makes power leaving the box positive on both faces of an axis.
                const float power = 0.5f * wa * wb *
                                    ((E[a1] * std::conj(H[a2])).real() - (E[a2] * std::conj(H[a1])).real()) * s;
                radiatedPower += (double)power;

                NodeCurrents& n = cur[idx];
                for (unsigned c = 0; c < 3; ++c)
                    n.p[c] = pos[c][at[c]];
                n.w = wa * wb;
                const float nx = nHat[0], ny = nHat[1], nz = nHat[2];
                n.J[0] = eta * (ny * H[2] - nz * H[1]);
                n.J[1] = eta * (nz * H[0] - nx * H[2]);
                n.J[2] = eta * (nx * H[1] - ny * H[0]);
                n.M[0] = E[1] * nz - E[2] * ny;
                n.M[1] = E[2] * nx - E[0] * nz;
                n.M[2] = E[0] * ny - E[1] * nx;
            }

    const uint32_t A = azimuthCount, B = elevationCount;
    const uint32_t middle = B / 2;
    // Only the lower half of the elevations is visited, because each pass also fills the opposite
    // direction from the same projections. With 181 elevations, row 0 pairs with row 180 and row
    // 90 is its own partner.
    for (uint32_t e = 0; e <= middle; ++e) {
        const float sE = (float)std::sin(elevation[e]), cE = (float)std::cos(elevation[e]);
        const uint32_t eOpp = B - 1 - e;
        // On the middle row the opposite direction lies in the same row, so only half the azimuths
        // are visited; a full pass would add every direction twice.
        const uint32_t aEnd = e == middle ? A / 2 : A - 1;
        for (uint32_t a = 1; a <= aEnd; ++a) {
            const float sA = (float)std::sin(azimuth[a]), cA = (float)std::cos(azimuth[a]);
            const float r[3] = {cA * cE, sA * cE, sE};
            const float ph[3] = {-sA, cA, 0.0f};
            const float el[3] = {-cA * sE, -sA * sE, cE};

            std::complex<double>& tElev = eElevation[(std::size_t)e * A + a];
            std::complex<double>& tAzi = eAzimuth[(std::size_t)e * A + a];
            // Half a turn in azimuth, kept within 1 to A - 1. With A = 361, index 1 maps to 181,
            // 181 to 1 and 180 to 360, so column 0 is never a target and is filled by copying
            // afterwards.
            const uint32_t aOpp = a > A / 2 ? a - A / 2 : a + A / 2;
            std::complex<double>& oElev = eElevation[(std::size_t)eOpp * A + aOpp];
            std::complex<double>& oAzi = eAzimuth[(std::size_t)eOpp * A + aOpp];
            for (const NodeCurrents& n : cur) {
                // Phase lead of a node that lies nearer to the observation direction than the
                // origin does. Reversing the direction only flips its sign, hence the conjugate
                // for the opposite sample.
                const float psi = k * (r[0] * n.p[0] + r[1] * n.p[1] + r[2] * n.p[2]);
                const cf P(std::cos(psi) * n.w, std::sin(psi) * n.w);
                const cf Pc = std::conj(P);
                const cf Je = n.J[0] * el[0] + n.J[1] * el[1] + n.J[2] * el[2];
                const cf Jp = n.J[0] * ph[0] + n.J[1] * ph[1] + n.J[2] * ph[2];
                const cf Me = n.M[0] * el[0] + n.M[1] * el[1] + n.M[2] * el[2];
                const cf Mp = n.M[0] * ph[0] + n.M[1] * ph[1] + n.M[2] * ph[2];
                accumulate(tElev, mul(Je - Mp, P));
                accumulate(tAzi, mul(-Me - Jp, P));
                // -r: same elevation unit vector, opposite azimuth one.
                accumulate(oElev, mul(Je + Mp, Pc));
                accumulate(oAzi, mul(-Me + Jp, Pc));
            }
        }
        // -180 and +180 degrees are the same direction.
        eElevation[(std::size_t)e * A] = eElevation[(std::size_t)e * A + A - 1];
        eAzimuth[(std::size_t)e * A] = eAzimuth[(std::size_t)e * A + A - 1];
        // The middle row is its own opposite and has been copied already. These are assignments,
        // not additions, so they stay correct when further faces add to the last column.
        if (e != middle) {
            eElevation[(std::size_t)eOpp * A] = eElevation[(std::size_t)eOpp * A + A - 1];
            eAzimuth[(std::size_t)eOpp * A] = eAzimuth[(std::size_t)eOpp * A + A - 1];
        }
    }
    return true;
}

bool RadiationSetup::hasRadiatedPower() const
{
    // A NaN sum fails the first comparison, infinity the second, and a net inward flow counts as
    // no power.
    return radiatedPower > 0.0 && std::isfinite(radiatedPower);
}

// Run once, after the last face: it scales the accumulated sums in place, so a second call would
// apply the factor to fields already normalised.
void RadiationSetup::computePattern()
{
    const double r = distance;
    const double k = 2.0 * 3.141592653589793 * frequency * 3.3356409519815204e-09 * std::sqrt((double)mediumMu * mediumEps);
    const double amplitude = k / (12.566370614359172 * r);
    // This is j * amplitude * exp(-jkr), written out as real and imaginary parts.
    const std::complex<double> factor(-amplitude * std::sin(-k * r), amplitude * std::cos(-k * r));
    // Without power through the box there is no directivity; the pattern
    // stays 0 and the caller reports it as not available.
    const bool power = hasRadiatedPower();
    // Turns squared field magnitude into linear directivity, 4 pi r^2 times power density over
    // radiated power. The r^2 cancels the 1/r in amplitude, so directivity does not depend on
    // distance.
    const double scale =
        power ? 2.0 * 3.141592653589793 * r * r / (std::sqrt((double)mediumMu / mediumEps) * 376.730313461 * radiatedPower)
              : 0.0;

    maxDirectivity = 0.0;
    double largest = 0.0;
    const std::size_t pairs = (std::size_t)azimuthCount * elevationCount;
    for (std::size_t i = 0; i < pairs; ++i) {
        eAzimuth[i] *= factor;
        eElevation[i] *= factor;
        largest = std::fmax(largest, std::fmax(std::abs(eAzimuth[i]), std::abs(eElevation[i])));
        // Must be taken before the normalisation below, since scale expects absolute field values.
        pattern[i] = (std::norm(eAzimuth[i]) + std::norm(eElevation[i])) * scale;
        if (pattern[i] > maxDirectivity)
            maxDirectivity = pattern[i];
    }
    // Both components share one divisor, which preserves their ratio: peaks of 4 and 2 become 1
    // and 0.5. An all-zero or infinite result is left unscaled.
    if (largest > 0.0 && std::isfinite(largest)) {
        const double inverse = 1.0 / largest;
        for (std::size_t i = 0; i < 2 * pairs; ++i) {
            std::complex<double>& v = eAzimuth[i]; // eElevation follows in the same block
            v *= inverse;
            // Values this far below the peak are set to exact zero, which also removes their
            // meaningless phase.
            if (std::abs(v) < 2e-06)
                v = 0.0;
        }
    }
}
