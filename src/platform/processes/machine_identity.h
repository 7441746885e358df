#pragma once

#include <cstdint>
#include <string>

namespace orvak::platform {

/// The text that names this installation of the operating system; empty when it has none.
std::string MachineId();

/// The number of the root file system; 0 when it has none.
uint32_t VolumeId();

}  // namespace orvak::platform
