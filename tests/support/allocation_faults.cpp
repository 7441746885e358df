/*
 * Replaces the global new and delete with versions over malloc and free, so that a chosen
 * allocation can be made to throw. FailingAllocation sets a countdown for its thread, Allocate
 * lowers it on each call, and the call that reaches zero throws and raises the flag that Happened
 * reads.
 */
#include "support/allocation_faults.h"

#include <cstdlib>
#include <new>

// The test programs that use this take every allocation through here, but under the address sanitizer, which keeps
// the allocations for itself.

namespace {

thread_local uint32_t allocationsToFailure = 0;
thread_local bool failureHappened = false;

#if !defined(__SANITIZE_ADDRESS__)

void* Allocate(std::size_t size) {
    // A count of 1 fails the next allocation. Zero means disarmed, and testing for it first keeps
    // the unsigned count from wrapping round.
    if (allocationsToFailure > 0 && --allocationsToFailure == 0) {
        failureHappened = true;
        throw std::bad_alloc();
    }
    // malloc may return null for a size of 0, which would look like exhausted memory.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

#endif

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)

void* operator new(std::size_t size) {
    return Allocate(size);
}

void* operator new[](std::size_t size) {
    return Allocate(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

#endif

namespace orvak::test {

FailingAllocation::FailingAllocation(uint32_t nth) {
    failureHappened = false;
    allocationsToFailure = nth;
}

FailingAllocation::~FailingAllocation() {
    allocationsToFailure = 0;
}

bool FailingAllocation::Happened() const {
    return failureHappened;
}

}  // namespace orvak::test
