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

    /// The address sanitizer takes the allocations of the libraries that the tests load, so that a replaced operator
    /// new would free what it did not allocate: there, allocations are never made to fail.
    static constexpr bool kAvailable =
#if defined(__SANITIZE_ADDRESS__)
        false;
#else
        true;
#endif
};

}  // namespace orvak::test
