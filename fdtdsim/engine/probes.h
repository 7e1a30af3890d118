#pragma once
// Port probes: a voltage line integral of E and, at the excited port, the
// circulation of H around the port. Each keeps a running DFT per frequency.
#include <complex>
#include <cstdint>
#include <vector>

class FdtdEngine;

class Probe {
public:
    explicit Probe(FdtdEngine* engine);
    virtual ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    virtual void sample() {}
    // Reads every field value sample() reads, and nothing else; across
    // ranks this lists the values to gather.
    virtual void readFields() const {}
    virtual void finish() {}
    // True when sample() only reads the fields and writes only this probe's
    // own sums (no file, no other probe's values): after a batch such probes
    // are sampled on the step loop's threads at once, the others after them
    // on the calling thread in list order.
    virtual bool samplesAlone() const { return false; }
    // True when a probe that samplesAlone() can also be sampled in R parts
    // on R threads at once (samplePart), every part writing sums of its own;
    // after a batch each thread then takes its part of every such probe, so
    // that one big probe does not hold the others up.
    virtual bool samplesInParts() const { return false; }
    // Part r of R of sample(); all R parts together are sample().
    virtual void samplePart(unsigned r, unsigned R)
    {
        if (r == 0 && R > 0)
            sample();
    }
    // Forgets what sample() gathered, for a restart of the engine (the next
    // excitation on the same set-up); pure so that no probe keeps its sums.
    virtual void reset() = 0;
    // Maps the two corners (metres) to grid indices lo/hi. Returns false when
    // the index box would leave the grid (only the current loop can).
    virtual bool setPosition(const double first[3], const double second[3]);

    int32_t number = 0;
    FdtdEngine* engine;
    uint32_t halfStep = 0; // 1: H quantity, sampled half a step later
    uint32_t lo[3] = {0, 0, 0};
    uint32_t hi[3] = {0, 0, 0};
};

class VoltageProbe : public Probe {
public:
    VoltageProbe(FdtdEngine* engine, const std::vector<double>& frequencies);
    ~VoltageProbe() override;

    void sample() override;          // engine/
    virtual double measure() const;  // engine/: line sum of E
    void readFields() const override { (void)measure(); }
    void reset() override;

    double impedance = 0.0;          // port resistance, signed by direction code
    const std::vector<double>& frequencies; // the ResultWriter's list
    std::vector<std::complex<double>> spectrum;
    int32_t axis = -1;
};

class CurrentProbe : public VoltageProbe {
public:
    CurrentProbe(FdtdEngine* engine, const std::vector<double>& frequencies);

    bool setPosition(const double first[3], const double second[3]) override;
    double measure() const override; // engine/: circulation of H
};
