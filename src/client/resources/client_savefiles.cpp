#include "client/resources/client_savefiles.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "client/zalk_client_core.h"
#include "platform/files/file_system.h"
#include "utils/bytes/digests.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

/// Of a key's name, only so many characters make its folder.
constexpr size_t kKeyNameChars = 30;
constexpr std::string_view kAddressPrefix = "address-";
constexpr std::string_view kWorldFilePrefix = "file-";

/// A host that can stand in a folder's name as it is: letters, digits, dots and hyphens, and no leading dot.
bool IsPlainHost(std::string_view host) {
    return !host.empty() && host.front() != '.' && std::ranges::all_of(host, [](char c) {
        return IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

bool IsPlainPort(std::string_view port) {
    return !port.empty() && std::ranges::all_of(port, IsAsciiDigit);
}

bool IsKind(const std::string& path, platform::FileKind kind) {
    const std::optional<platform::FileInfo> info = platform::Stat(path, platform::Links::kKeep);
    return info && info->kind == kind;
}

/// Moves a savefile kept at `unplaced` by an earlier client into its place, unless the place has one.
void AdoptUnplacedSavefile(const std::string& unplaced, const std::string& path) {
    if (unplaced == path || IsFile(path) || !IsKind(unplaced, platform::FileKind::kFile) || !CreatePathTo(path)) return;
    static_cast<void>(RenameFile(unplaced, path));
}

bool IsPlaceName(std::string_view name) {
    return name.starts_with(kAddressPrefix) || name.starts_with(kWorldFilePrefix);
}

/// The folders, within `folder`, that are real folders and not links to them.
std::vector<std::string> RealFoldersIn(const std::string& folder, bool (*wanted)(std::string_view name)) {
    std::vector<std::string> folders;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (!entry.isFolder || !wanted(entry.name)) continue;
        std::string path = StrCat(folder, "/", entry.name);
        if (IsKind(path, platform::FileKind::kFolder)) folders.push_back(std::move(path));
    }
    return folders;
}

/// Every place of every key's folder.
std::vector<std::string> AllSavefilePlaces(const std::string& keyInfo) {
    std::vector<std::string> places;
    for (const std::string& keyFolder : RealFoldersIn(keyInfo, [](std::string_view) { return true; })) {
        std::ranges::move(RealFoldersIn(keyFolder, IsPlaceName), std::back_inserter(places));
    }
    return places;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/'));
}

}  // namespace

std::string AddressSavefilePlace(std::string_view host, std::string_view port) {
    const std::string lowered = AsciiLowered(host);
    if (IsPlainHost(lowered) && IsPlainPort(port)) return StrCat(kAddressPrefix, lowered, "-", port);
    return StrCat(kAddressPrefix, md5(StrCat(lowered, ":", port)));
}

std::string WorldFileSavefilePlace(std::string_view path) {
    const std::string real = GetRealPath(path);
    return StrCat(kWorldFilePrefix, md5(real.empty() ? std::string(path) : real));
}

std::string ClientSavefileName(uint32_t hubId, std::string_view worldName) {
    if (hubId != 0) return StrFormat("%u.sav", hubId);
    // The prefix keeps it apart from the names of hub ids; a world's name that keeps nothing in its canonical form
    // is told apart by its digest.
    const std::string canonical = ToCkey(worldName);
    return StrCat("world-", canonical.empty() ? md5(worldName) : canonical, ".sav");
}

std::optional<std::string> ClientSavefilePath(ZalkClientCore& client) {
    const std::string folder = GetKeyInfoPath();
    const std::string key = client.keys.CurrentName();
    const std::string& place = client.connection.SavefilePlace();
    if (folder.empty() || key.empty() || place.empty()) return std::nullopt;
    const std::string keyFolder = StrCat(folder, "/", ToCkey(std::string_view(key).substr(0, kKeyNameChars)));
    const std::string name = ClientSavefileName(client.connection.worldValue, client.connection.worldName);
    std::string path = StrCat(keyFolder, "/", place, "/", name);
    AdoptUnplacedSavefile(StrCat(keyFolder, "/", name), path);
    if (const std::string& spelled = client.connection.SpelledSavefilePlace(); !spelled.empty()) {
        AdoptUnplacedSavefile(StrCat(keyFolder, "/", spelled, "/", name), path);
    }
    return path;
}

void KeepSavefilesInBound(const std::string& path) {
    const std::string place = FolderOf(path);
    KeepNewestFiles(place, path, {.files = kKeptSavefilesInPlace, .bytes = kKeptSavefilesInPlace * kLargestSavefile});
    const std::string keyInfo = GetKeyInfoPath();
    if (keyInfo.empty() || !path.starts_with(keyInfo + "/")) return;
    const std::vector<std::string> places = AllSavefilePlaces(keyInfo);
    KeepNewestFiles(places, path, {.files = kKeptSavefiles, .bytes = kKeptSavefileBytes});
    // A place left empty is no longer anybody's; removing it keeps the key's folder from filling with names.
    for (const std::string& other : places) {
        if (other != place) static_cast<void>(platform::RemoveEmptyFolder(other));
    }
}

}  // namespace orvak::client
