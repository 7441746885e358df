/*
 * Puts a folder fixed at compile time, and a slash, before the given path or name.
 */
#include "support/project_paths.h"

namespace orvak::test {

std::string SourcePath(std::string_view relativePath) {
    return std::string(ORVAK_SOURCE_FOLDER "/").append(relativePath);
}

std::string BuiltProgramPath(std::string_view name) {
    return std::string(ORVAK_PROGRAM_FOLDER "/").append(name);
}

}  // namespace orvak::test
