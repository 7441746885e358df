#include "platform/processes/machine_identity.h"

#include <sys/statvfs.h>

#include "platform/files/file_system.h"

namespace orvak::platform {

std::string MachineId() {
    const UniqueFile file = OpenFile("/etc/machine-id", "r");
    const std::string contents = file ? ReadToEnd(file.get()).value_or("") : "";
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
