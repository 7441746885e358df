/*
 * Builds a type's open-addressed table of vars by name and deals out object slots one at a time.
 */
#include "server/model/world/var_layout.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace orvak::server {

// The size is read before the vector is moved from. Three vars get 8 buckets; some always stay
// empty, which ends a `Find` that misses.
VarLayout::VarLayout(std::vector<TypeVar> sortedVars, std::span<const Value> sharedValues)
    : buckets(std::bit_ceil(sortedVars.size() * 2 + 1)),
      mask(static_cast<uint32_t>(buckets.size() - 1)),
      vars(std::move(sortedVars)) {
    for (TypeVar& var : vars) {
        var.slot = TypeVar::kNoSlot;
        var.unwritten = var.hasInitial ? &var.initial : &sharedValues[var.definition];
        uint32_t at = var.name & mask;
        while (buckets[at]) at = (at + 1) & mask;
        buckets[at] = &var;
    }
}

void VarLayout::GiveSlot(TypeVar& var) {
    const auto nameOf = [this](uint32_t slot) { return slotted[slot]->name; };
    var.slot = static_cast<uint32_t>(slotted.size());
    slotted.push_back(&var);
    // Names 5, 9 and 7, slotted in that order, give the release order 1, 2, 0.
    releaseOrder.insert(std::ranges::lower_bound(releaseOrder, var.name, std::greater(), nameOf), var.slot);
}

}  // namespace orvak::server
