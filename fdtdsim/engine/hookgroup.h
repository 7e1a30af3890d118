/*
 * Presents a list of owned hooks to the engine as a single hook. Step callbacks go to each member
 * in turn, while queries are folded into one answer: sizes and energies are added up, the two
 * yes/no questions need every member's yes, and tied planes collect in one shared list. An empty
 * group does nothing, reports 0 and answers true to both questions.
 */
#pragma once
// Several hooks run as one, in list order: what one extension installs when
// it gathers the hooks of several parts (the materials' own extensions).
#include <memory>
#include <vector>

#include "stephook.h"

class HookGroup : public StepHook {
public:
    // One member finishes the slab before the next starts, so a later hook sees the fields as
    // earlier ones left them.
    void beforeE(FdtdEngine& e, const Slab& slab) override
    {
        for (auto& h : hooks)
            h->beforeE(e, slab);
    }
    void afterE(FdtdEngine& e, const Slab& slab) override
    {
        for (auto& h : hooks)
            h->afterE(e, slab);
    }
    void afterAllE(FdtdEngine& e) override
    {
        for (auto& h : hooks)
            h->afterAllE(e);
    }
    void beforeH(FdtdEngine& e, const Slab& slab) override
    {
        for (auto& h : hooks)
            h->beforeH(e, slab);
    }
    void afterH(FdtdEngine& e, const Slab& slab) override
    {
        for (auto& h : hooks)
            h->afterH(e, slab);
    }
    void reset() override
    {
        for (auto& h : hooks)
            h->reset();
    }
    std::size_t stateBytes() const override
    {
        std::size_t bytes = 0;
        for (const auto& h : hooks)
            bytes += h->stateBytes();
        return bytes;
    }
    double storedEnergy(const FdtdEngine& e) const override
    {
        double sum = 0.0;
        for (const auto& h : hooks)
            sum += h->storedEnergy(e);
        return sum;
    }
    bool rankSafe() const override
    {
        for (const auto& h : hooks)
            if (!h->rankSafe())
                return false;
        return true;
    }

    bool planeWise() const override
    {
        for (const auto& h : hooks)
            if (!h->planeWise())
                return false;
        return true;
    }
    void tiedPlanes(const FdtdEngine& e, std::vector<PlaneTie>& out) const override
    {
        for (const auto& h : hooks)
            h->tiedPlanes(e, out);
    }

    // Public, filled directly by the builder of the group. Entries are dereferenced unchecked, so
    // none may be null.
    std::vector<std::unique_ptr<StepHook>> hooks;
};
