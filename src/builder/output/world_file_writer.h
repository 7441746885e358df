#pragma once

#include <string>

namespace orvak::builder {

/// Writes the generated world with the host's map, and the public symbols. Any error or halt on the way is left in the
/// error level, and leaves an earlier world file as it was.
void WriteWorldFile(const std::string& worldPath, const std::string& symbolPath);

}  // namespace orvak::builder
