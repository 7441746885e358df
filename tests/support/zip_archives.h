#pragma once

#include <map>
#include <string>

namespace orvak::test {

/// A real zip archive of the files, by name within it, built in `workFolder`; its bytes.
std::string MakeZipArchive(const std::string& workFolder, const std::map<std::string, std::string>& files);

}  // namespace orvak::test
