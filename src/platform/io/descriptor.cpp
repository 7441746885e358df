#include "platform/io/descriptor.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace orvak::platform {

size_t DescriptorLimit() {
    // What a process had before limits could be raised, when the system will not say.
    constexpr size_t kTraditional = 1024;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kTraditional;
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(limit.rlim_cur);
}

void ReserveDescriptorNumbers(size_t count) {
    const size_t highest = std::min(count, DescriptorLimit());
    if (highest == 0 || highest - 1 > static_cast<size_t>(std::numeric_limits<int>::max())) return;
    const Descriptor probe(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // The lowest free number from the highest on: the table grows to hold it, and never shrinks.
    if (probe.IsOpen()) Descriptor(fcntl(probe.Get(), F_DUPFD_CLOEXEC, static_cast<int>(highest - 1)));
}

void Descriptor::Close() {
    if (!IsOpen()) return;
    const int earlierError = errno;
    close(Release());
    errno = earlierError;
}

}  // namespace orvak::platform
