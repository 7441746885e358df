#pragma once

#include <cstddef>
#include <utility>

namespace orvak::platform {

/// How many descriptors the process may have open at once.
size_t DescriptorLimit();
/// Gives the process's table of descriptors room for numbers below `count`, as far as the limit allows. The table
/// grows of itself as numbers are taken, but in a process of several threads each growth waits until every thread has
/// passed a quiet point, which takes milliseconds; a thread that must not stall has it grown first.
void ReserveDescriptorNumbers(size_t count);

/// Owns one file descriptor and closes it.
class Descriptor {
public:
    Descriptor() = default;
    /// Takes what a system call returned; a negative number gives a closed descriptor.
    explicit Descriptor(int fd) : fd(fd < 0 ? kClosed : fd) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, kClosed)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        other.Close();
        return *this;
    }
    ~Descriptor() { Close(); }

    bool IsOpen() const { return fd != kClosed; }
    int Get() const { return fd; }
    /// Gives up ownership without closing.
    [[nodiscard]] int Release() { return std::exchange(fd, kClosed); }
    /// Leaves `errno` as it was, so a failure can still be reported after the clean-up.
    void Close();

private:
    static constexpr int kClosed = -1;
    int fd = kClosed;
};

}  // namespace orvak::platform
