#include "server/model/hosting/safety.h"

#include <unordered_set>

#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/world.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/settings/config.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

// A question shows no more than this of each text that the world chose.
constexpr size_t kShownPath = 150;
constexpr size_t kShownValue = 100;
constexpr size_t kShownName = 50;
constexpr size_t kShownPort = 15;

struct FileGrants : WorldExtension {
    std::unordered_set<std::string> readable;
    std::unordered_set<std::string> writable;
};

bool IsInside(std::string_view realPath, const std::string& folder) {
    return !folder.empty() && PathIsUnder(realPath, folder);
}

/// The path as the world gave it, unless it is too long to show whole: then the real path that a yes grants, which a
/// world cannot pad as it could a given path, with "saves" and a hundred and fifty slashes before "../..", so that
/// what is shown names only its own folder.
std::string FileQuestion(std::string_view givenPath, std::string_view realPath, FileUse use) {
    std::string_view path = givenPath.size() > kShownPath && !realPath.empty() ? realPath : givenPath;
    path = path.substr(0, kShownPath);
    if (use == FileUse::kDelete) return StrCat("Delete '", path, "'?  This operation cannot be undone!");
    return StrCat("Allow access to '", path, use == FileUse::kRead ? "' for reading?" : "' for reading and writing?");
}

bool IsAtHome(std::string_view realPath) {
    return IsInside(realPath, hosting.worldFolder) || IsInside(realPath, hosting.homeFolder);
}

bool MayUseFile(const std::string& realPath, std::string_view givenPath, FileUse use) {
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted) return true;
    if (hosting.safetyLevel == ServerSafetyLevel::kSafe && IsAtHome(realPath)) return true;

    FileGrants& grants = world.extensions.Get<FileGrants>();
    auto& granted = use == FileUse::kRead ? grants.readable : grants.writable;
    if (granted.contains(realPath) || grants.writable.contains(realPath)) return true;
    if (!HostAskPermission("Safety check", FileQuestion(givenPath, realPath, use))) return false;
    granted.insert(realPath);
    return true;
}

/// A settings file is the world's own when it lies where the world may write files without asking. The home level
/// has no folder of its own without "-home", and is then the user's.
bool IsWorldsOwnSettingsFile(ConfigSetEnum set, ConfigLevel level) {
    const bool mayBeOwn =
        level == ConfigLevel::kRelative || (level == ConfigLevel::kCustom && !hosting.homeFolder.empty());
    if (!mayBeOwn) return false;
    const std::string file = Config::Instance().FilePath(set, level);
    const std::string realPath = file.empty() ? "" : GetRealPath(GetAbsolutePath(file));
    return !realPath.empty() && IsAtHome(realPath);
}

/// A file or a folder, or to connect to, a socket; or nothing yet. Anything else, such as a named pipe or a device,
/// could hold the world thread for good or never end, and counts as missing.
bool IsOfUsableKind(const std::string& realPath, FileUse use) {
    const std::optional<FileInfo> info = FileStat(realPath);
    if (!info) return true;
    return use == FileUse::kConnect ? info->kind == platform::FileKind::kSocket : IsDataFileOrFolder(realPath);
}

void RefuseFile(std::string_view path) {
    RuntimeError(StrCat("Safety violation: tried to access '", path, "' outside of current directory."));
}

}  // namespace

std::optional<std::string> CheckFileAccess(std::string_view path, FileUse use) {
    const std::string absolute = GetAbsolutePath(path);
    if (absolute.empty()) return std::nullopt;
    // A path that cannot be followed, through a loop of links, could lead anywhere.
    const std::string realPath = GetRealPath(absolute);
    if (realPath.empty()) {
        if (hosting.safetyLevel != ServerSafetyLevel::kTrusted) RefuseFile(path);
        return std::nullopt;
    }
    if (!MayUseFile(realPath, path, use)) {
        RefuseFile(path);
        return std::nullopt;
    }
    if (!IsOfUsableKind(realPath, use)) return std::nullopt;
    return EndsWithPathSep(NativePath(path)) ? WithTrailingSep(realPath) : realPath;
}

std::optional<ConfigLevel> CheckConfigWrite(ConfigLevel level, ConfigSetEnum set, std::string_view setName,
                                            std::string_view key, std::optional<std::string_view> value,
                                            std::string_view owner) {
    if (level == ConfigLevel::kSystem) return std::nullopt;
    const bool isSafe = hosting.safetyLevel == ServerSafetyLevel::kSafe;
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted || (isSafe && IsWorldsOwnSettingsFile(set, level))) {
        return level;
    }

    const std::string_view text = value.value_or("null");
    const std::string question = StrCat(
        "Allow saving '", text.substr(0, kShownValue), "' to '", key.substr(0, kShownName), "' in configuration list '",
        setName.substr(0, kShownName), "'", owner.empty() ? "" : StrCat(" of the ", owner.substr(0, kShownPath)), "?");
    if (HostAskPermission("Safe Mode", question)) return level;
    if (isSafe && level == ConfigLevel::kAny && IsWorldsOwnSettingsFile(set, ConfigLevel::kRelative)) {
        return ConfigLevel::kRelative;
    }
    RuntimeError(StrCat("safe mode violation: tried to write '", text, "' to '", key, "' in configuration list '",
                        setName, "'."));
    return std::nullopt;
}

bool CheckPortOpen(std::string_view port) {
    constexpr std::string_view kTitle = "Network Accessibility";
    if (hosting.safetyLevel != ServerSafetyLevel::kUltrasafe || hosting.opensPortUnasked) return true;
    if (port.empty() || port == "0" || EqualsNoCase(port, "any")) {
        return hosting.port != 0 ||
               HostAskPermission(kTitle, "Open a network communication port so others may connect?");
    }
    if (EqualsNoCase(port, "none") || port == std::to_string(hosting.port)) return true;
    return HostAskPermission(
        kTitle, StrCat("Open network communication port ", port.substr(0, kShownPort), " so others may connect?"));
}

}  // namespace orvak::server
