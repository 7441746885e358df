/*
 * Splits input text at zero bytes and manages one temporary folder, held by a function-local
 * static that makes it on first use and deletes it at normal exit. Clearing and writing both reach
 * it through ScratchFolder().
 */
#include "harness/fuzz_input.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orvak::fuzz {
namespace {

struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvak-fuzz-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place; if it fails, path stays empty and
        // the destructor removes nothing.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }

    std::string path;
};

}  // namespace

std::string_view TakePart(std::string_view& input) {
    const size_t end = input.find('\0');
    const std::string_view part = input.substr(0, end);
    // "ab\0c" yields "ab" and leaves "c".
    input.remove_prefix(end == input.npos ? input.size() : end + 1);
    return part;
}

const std::string& ScratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

void ClearScratchFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + std::string(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace orvak::fuzz
