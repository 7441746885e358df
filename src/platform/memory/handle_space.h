#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <mutex>

namespace orvak::platform {

/// One stretch of address space, set aside once for the whole process, whose every address can be named in 32 bits:
/// its distance from the start in units of `kUnit`. Arenas whose records point at one another take their blocks from
/// it, so that the records can hold those handles in place of full pointers. Pages are committed only as blocks are
/// handed out, and blocks of `kLargeBlock` and more ask for large pages. A block that comes back is returned to the
/// system and its room reused. Thread-safe. Fails with `std::bad_alloc` when the space is full or cannot be set aside.
class HandleSpace : public std::pmr::memory_resource {
public:
    /// Every address that a handle names is a multiple of this.
    static constexpr size_t kUnit = 8;
    static constexpr size_t kLargeBlock = size_t{2} << 20;

    /// 0 for null. `address` lies in the space and is aligned to `kUnit`.
    static uint32_t ToHandle(const void* address) {
        return address ? static_cast<uint32_t>((static_cast<const std::byte*>(address) - start) / kUnit) : 0;
    }
    static void* FromHandle(uint32_t handle) { return handle ? FromNonNullHandle(handle) : nullptr; }
    /// For a handle of 0, an address that is not to be read.
    static void* FromNonNullHandle(uint32_t handle) { return start + size_t{handle} * kUnit; }

private:
    friend HandleSpace& Handles();
    HandleSpace();

    /// The offset of a free room of `size` bytes aligned to `alignment`, taken; 0 when there is none.
    size_t TakeRoom(size_t size, size_t alignment);
    void GiveRoom(size_t offset, size_t size);

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    // Hidden, so that the library reads it directly rather than through its table of exported symbols: every handle
    // that is followed reads it. Defined in the library alone, so that code outside it that follows a handle inline
    // fails to link rather than reading a copy of its own.
    [[gnu::visibility("hidden")]] static std::byte* start;

    std::mutex mutex;
    std::map<size_t, size_t> freeRooms;  ///< By offset: the length of each room that was handed out and came back.
    size_t end;                          ///< Where the rooms never handed out begin.
};

/// The one that the process shares.
HandleSpace& Handles();

}  // namespace orvak::platform
