#pragma once

#include <string>
#include <string_view>

namespace orvak::test {

/// The absolute path of a file of the source tree, given from the project's top folder.
std::string SourcePath(std::string_view relativePath);

/// The absolute path of a program of this build, such as "karnap".
std::string BuiltProgramPath(std::string_view name);

}  // namespace orvak::test
