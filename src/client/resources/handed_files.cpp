/*
 * Makes the folder path, the file name and the file itself for contents that are handed over, then
 * trims the folder. KeepHandedFile drives it: it takes the folder, cleans the shown name, writes
 * the contents and lets old files go, and the first step that fails ends it with its reason.
 */
#include "client/resources/handed_files.h"

#include "platform/error_text.h"
#include "platform/files/file_system.h"
#include "platform/files/replacement_file.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/locations.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

constexpr std::string_view kFolderName = "handed";
constexpr std::string_view kNoName = "file";
/// Names of handed files stay short, whatever the world calls them.
constexpr size_t kLongestName = 64;

}  // namespace

std::string HandedFilesFolder() {
    const std::string folder = GetRscFile(kFolderName);
    // The empty path is passed on as it is, since a lone "/" would get past the test in
    // KeepHandedFile.
    return folder.empty() ? folder : StrCat(folder, "/");
}

std::string HandedFileName(std::string_view shown) {
    const size_t separator = shown.find_last_of("/\\");
    if (separator != std::string_view::npos) shown.remove_prefix(separator + 1);
    std::string name;
    // Cut by bytes, so each byte of a multi-byte character becomes its own underscore.
    for (const char c : shown.substr(0, kLongestName)) {
        const bool plain = IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    // "..a.png" becomes "a.png"; a name of dots alone is erased whole and falls back to kNoName.
    const size_t first = name.find_first_not_of('.');
    name.erase(0, first == std::string::npos ? name.size() : first);
    return name.empty() ? std::string(kNoName) : name;
}

HandedFile KeepHandedFile(uint32_t crc, std::string_view name, ByteView contents) {
    const std::string folder = HandedFilesFolder();
    if (folder.empty()) return {.failure = "there is no cache folder in your user folder"};
    if (!CreatePathTo(folder)) return {.failure = StrCat("the folder ", folder, " cannot be made")};
    // CRC 0x1A2B with "pics/b c.png" gives "00001A2B-b_c.png".
    const std::string path = StrFormat("%s%08X-%s", folder.c_str(), crc, HandedFileName(name).c_str());
    const std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
    if (!platform::ReplaceContents(path, text, platform::Access::kDefault)) {
        return {.failure = StrCat(path, " cannot be written: ", platform::ErrorText())};
    }
    KeepNewestFiles(folder, path, {.files = kKeptHandedFiles, .bytes = kKeptHandedBytes});
    return {.path = path};
}

}  // namespace orvak::client
