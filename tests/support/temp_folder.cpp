/*
 * Makes a uniquely named folder below the system's temporary one, reads and writes files in it by
 * relative name, and removes the whole tree at the end.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvak::test {

namespace fs = std::filesystem;

// mkdtemp replaces the six X's in place, so `path` holds the real name once the body has run.
TempFolder::TempFolder() : path(fs::canonical(fs::temp_directory_path()) / "orvak-test-XXXXXX") {
    if (!mkdtemp(path.data())) throw std::runtime_error("cannot make " + path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string TempFolder::Path(std::string_view name) const {
    return fs::path(path) / name;
}

std::string TempFolder::Write(std::string_view name, std::string_view contents) const {
    const fs::path file = Path(name);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

std::string TempFolder::Read(std::string_view name) const {
    std::ostringstream contents;
    // A missing or empty file yields no characters, which only sets the fail bit of `contents`, so
    // both give an empty string.
    contents << std::ifstream(Path(name), std::ios::binary).rdbuf();
    return contents.str();
}

bool TempFolder::Has(std::string_view name) const {
    return fs::exists(Path(name));
}

}  // namespace orvak::test
