#include "platform/processes/machine_identity.h"

#include <sys/statvfs.h>

#include "platform/system_files.h"

namespace orvak::platform {

std::string MachineId() {
    const std::string contents = ReadSystemFile("/etc/machine-id").value_or("");
    const std::string id = contents.substr(0, contents.find('\n'));
    // What a system image holds until its first boot is complete.
    return id == "uninitialized" ? "" : id;
}

uint32_t VolumeId() {
    struct statvfs volume;
    if (statvfs("/", &volume) != 0) return 0;
    return static_cast<uint32_t>(volume.f_fsid ^ volume.f_fsid >> 32);
}

}  // namespace orvak::platform
