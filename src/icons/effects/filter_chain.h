#pragma once

#include <memory>
#include <vector>

#include "icons/effects/filter.h"
#include "utils/geometry/bounds.h"

namespace orvak {

/// The filters of one look, in the order in which they are applied.
struct FilterChain {
    /// Filter by filter, as `FilterBase::Compare`; a chain comes before any that it is the start of.
    int CompareAll(const FilterChain& other) const;

    /// Grows `bounds` by as far as the filters can spread a picture that fills them.
    void Overflow(PixelBounds& bounds) const;

    std::vector<FilterBase> filters;
};

/// A handle to an immutable chain, or to none. Copies share the chain.
class SharedFilter {
public:
    SharedFilter() = default;
    explicit SharedFilter(FilterChain filters) { *this = std::move(filters); }

    /// Keeps the present chain when the new one is equal, so that whatever is cached by its address stays good.
    SharedFilter& operator=(FilterChain filters);

    const FilterChain* Get() const { return chain.get(); }
    const FilterChain* operator->() const { return chain.get(); }
    explicit operator bool() const { return chain != nullptr; }

    /// By content. Null equals only the handle without a chain.
    bool operator==(const FilterChain* other) const;

private:
    std::shared_ptr<const FilterChain> chain;
};

}  // namespace orvak
