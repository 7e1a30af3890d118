#pragma once
// Convolutional PML on one domain face. The interior kernels run over the
// layer as over any other cell; after each update this object adds, in the
// layer's cells only, what the stretched coordinate changes:
//   E_c += Cb * ((1/kappa - 1) D + psi),  psi <- b psi + c D
// with D the difference of the update along the face normal (likewise for
// H with Db and a minus sign). The factor tables stay those of the
// material, so metal (Cb = 0), the electric walls and lumped elements need
// no special case.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pml_profile.h"
#include "stephook.h"

// The engine arrays a layer works on, in the 4-lane grid layout.
struct PmlGridView {
    float* E = nullptr;
    float* H = nullptr;
    const float* Cb = nullptr;       // compressed tables, through indexB
    const float* Db = nullptr;
    const uint32_t* indexB = nullptr;
    uint32_t n[3] = {};
    uint32_t groups = 0;
    uint32_t zBase = 0; // first stored z plane (across ranks)
};

class PmlFace {
public:
    // face 0 ... 5: x low, x high, y low, y high, z low, z high.
    PmlFace(unsigned face, PmlProfile profile, const uint32_t n[3]);

    // Corrections for the z planes [z0, z1) after the E and the H update.
    void correctE(const PmlGridView& g, unsigned z0, unsigned z1);
    void correctH(const PmlGridView& g, unsigned z0, unsigned z1);
    // Auxiliary fields back to zero (a new excitation on the same set-up).
    void reset();
    std::size_t stateBytes() const { return (psiE.size() + psiH.size()) * sizeof(float); }

    unsigned face() const { return face_; }
    const PmlProfile& profile() const { return profile_; }

private:
    template <bool electric>
    void correct(const PmlGridView& g, unsigned z0, unsigned z1);

    unsigned face_;
    unsigned axis_;
    PmlProfile profile_;
    uint32_t n_[3];
    // psi of each layer position, tangential component and face node;
    // faceNodes_ face nodes (rows padded to whole groups for normal y, z).
    std::size_t faceNodes_ = 0;
    std::vector<float> psiE, psiH;
};

// All PML faces of the engine as one hook, corrected slab by slab.
class PmlFaces : public StepHook {
public:
    void afterE(FdtdEngine& e, const Slab& slab) override;
    void afterH(FdtdEngine& e, const Slab& slab) override;
    void reset() override;
    std::size_t stateBytes() const override;
    bool rankSafe() const override { return true; }
    // E corrections read H of the plane and the one below, H corrections E
    // of the plane and the one above.
    bool planeWise() const override { return true; }

    std::vector<std::unique_ptr<PmlFace>> faces;
};

// The engine's PML hook, or null.
PmlFaces* pmlFaces(const FdtdEngine& engine);
