#include "platform/descriptor.h"

#include <sys/resource.h>
#include <unistd.h>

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

void Descriptor::Close() {
    if (!IsOpen()) return;
    const int earlierError = errno;
    close(Release());
    errno = earlierError;
}

}  // namespace orvak::platform
