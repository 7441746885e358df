#include "platform/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace orvak::platform {

void Descriptor::Close() {
    if (!IsOpen()) return;
    const int earlierError = errno;
    close(Release());
    errno = earlierError;
}

}  // namespace orvak::platform
