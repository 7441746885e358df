#pragma once

#include <cstddef>
#include <memory_resource>

namespace orvak::platform {

/// Memory for arenas that grow to many megabytes. A block of at least `kLargeBlock` bytes is mapped on its own and
/// asks the system for large pages, so that filling it takes a page fault every 2 MB in place of every 4 KB; a
/// smaller one comes from the heap. Thread-safe.
class LargeBlockResource : public std::pmr::memory_resource {
public:
    static constexpr size_t kLargeBlock = size_t{2} << 20;

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

/// The one that arenas share.
LargeBlockResource& LargeBlocks();

}  // namespace orvak::platform
