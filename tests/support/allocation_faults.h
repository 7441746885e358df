#pragma once

#include <cstdint>

namespace orvak::test {

/// While it lives, the `nth` allocation from the heap that this thread makes from now on fails, as it would when
/// memory has run out. Those after it succeed again, so that the failure can be reported.
class FailingAllocation {
public:
    explicit FailingAllocation(uint32_t nth = 1);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    /// Whether it has come.
    bool Happened() const;
};

}  // namespace orvak::test
