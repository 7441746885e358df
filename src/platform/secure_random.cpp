/*
 * Draws four bytes from the kernel with getrandom, retrying when a signal interrupts.
 */
#include "platform/secure_random.h"

#include <sys/random.h>

#include <cerrno>

namespace orvak::platform {

std::optional<uint32_t> SecureRandom32() {
    uint32_t value = 0;
    ssize_t got = 0;
    do {
        got = getrandom(&value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    // Anything but four bytes fails, leaving no partly filled value.
    if (got != static_cast<ssize_t>(sizeof value)) return std::nullopt;
    return value;
}

}  // namespace orvak::platform
