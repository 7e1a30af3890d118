#pragma once
// Far-field request of the "Radiation" line and the six Huygens-box face
// probes that feed it.
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "probes.h"

class RadiationSetup {
public:
    // Counts are forced odd; the angle lists run from -pi to pi (azimuth)
    // and -pi/2 to pi/2 (elevation).
    RadiationSetup(float frequency, uint32_t azimuthCount, uint32_t elevationCount, uint32_t margin);
    RadiationSetup(const RadiationSetup&) = delete;
    RadiationSetup& operator=(const RadiationSetup&) = delete;

    // Near-to-far-field transform of one face; false when the counts do not
    // describe a face (one flat axis, more than two nodes on the others).
    bool addFace(const uint32_t size[3], const double* const coords[3],
                 const std::complex<float>* eSum, const std::complex<float>* hSum);
    // Directivity, its maximum and the normalised components; once, after
    // all faces were added.
    void computePattern();
    // False when no power left the box: the directivity is not available.
    bool hasRadiatedPower() const;

    std::vector<double> azimuth;   // radians until the result file is written
    std::vector<double> elevation;
    uint32_t azimuthCount;
    uint32_t elevationCount;
    std::vector<std::complex<double>> fields; // eAzimuth then eElevation
    std::complex<double>* eAzimuth;
    std::complex<double>* eElevation;
    double radiatedPower = 0.0;
    double maxDirectivity = 0.0;
    std::vector<double> pattern;
    uint32_t margin;
    float frequency;
    float distance = 1.0f;
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float mediumEps = 1.0f;
    float mediumMu = 1.0f;
};

class FieldProbe : public Probe {
public:
    // Face 0..5 of the Huygens box; ok() is false when the box does not fit
    // into the grid or its sums cannot be allocated.
    FieldProbe(FdtdEngine* engine, RadiationSetup* setup, unsigned face);
    ~FieldProbe() override;

    bool ok() const { return eSum != nullptr; }
    void sample() override;
    // Each face adds to its own sums only.
    bool samplesAlone() const override { return true; }
    // Parts are ranges of the face's node rows (x runs, one per y and z).
    bool samplesInParts() const override { return true; }
    void samplePart(unsigned r, unsigned R) override;
    void readFields() const override;
    void finish() override;
    void reset() override;

    RadiationSetup* setup;
    float omega;
    uint32_t size[3] = {0, 0, 0};
    std::unique_ptr<std::complex<float>[]> sums; // E sums, then H sums
    std::complex<float>* eSum = nullptr;
    std::complex<float>* hSum = nullptr;
};
