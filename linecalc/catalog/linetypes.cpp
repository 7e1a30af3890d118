/*
 * Builds line models by name: a fixed table pairs each command-line name with a function that
 * constructs the matching model on the caller's row view. The two templates supply these
 * functions, one for each model or model and flag, and the table is built once, on first use.
 * Callers pick one entry or have a model of every type created in table order.
 */
#include "linetypes.h"

#include "arbitraryline.h"
#include "coaxialcable.h"
#include "coplanar.h"
#include "coupledcoplanar.h"
#include "coupledmicrostrip.h"
#include "coupledstripline.h"
#include "microstrip.h"
#include "rectwaveguide.h"
#include "slotline.h"
#include "stripline.h"
#include "twistedpair.h"

template <class Model>
static std::unique_ptr<TransmissionLine> make(RowView *view)
{
    return std::make_unique<Model>(view);
}

// Fixing the flag at compile time keeps the signature that create needs, so coplanar and
// coplanar-backside share the Coplanar class and differ only in the argument passed here.
template <class Model, bool withBackside>
static std::unique_ptr<TransmissionLine> makeWith(RowView *view)
{
    return std::make_unique<Model>(withBackside, view);
}

const std::vector<LineType> &lineTypes()
{
    // Keep the window's list order: new types go into their place, the arbitrary line stays last.
    static const std::vector<LineType> types = {
        {"microstrip", make<Microstrip>},
        {"stripline", make<Stripline>},
        {"coplanar", makeWith<Coplanar, false>},
        {"coplanar-backside", makeWith<Coplanar, true>},
        {"slotline", make<Slotline>},
        {"coax", make<CoaxialCable>},
        {"twisted-pair", make<TwistedPair>},
        {"waveguide", make<RectWaveguide>},
        {"coupled-microstrip", make<CoupledMicrostrip>},
        {"coupled-stripline", make<CoupledStripline>},
        {"coupled-coplanar", makeWith<CoupledCoplanar, false>},
        {"coupled-coplanar-backside", makeWith<CoupledCoplanar, true>},
        {"arbitrary", make<ArbitraryLine>},
    };
    return types;
}

std::vector<std::unique_ptr<TransmissionLine>> createLineModels(RowView *view)
{
    std::vector<std::unique_ptr<TransmissionLine>> models;
    for (const LineType &t : lineTypes())
        models.push_back(t.create(view));
    return models;
}
