/*
 * Turns a kind of file and a name into a full path by joining one of the folders found by the
 * folder search to a subfolder and the name. `Folders` starts that search on demand, so asking for
 * a path may put questions to the user. The user getters go through `GetUserFile`, the
 * installation getters mostly through `GetSystemFile`, and hub entries through `HubEntryFile`. An
 * unknown folder travels through these layers as an empty string.
 */
#include "utils/files/locations.h"

#include <algorithm>
#include <random>

#include "platform/processes/process.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/files/search_path.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak {
namespace {

constexpr std::string_view kBinFolder = "bin";
constexpr std::string_view kCacheFolder = "cache";
constexpr std::string_view kConfigFolder = "cfg";
constexpr std::string_view kHelpFolder = "help";
constexpr std::string_view kLibFolder = "lib";
constexpr std::string_view kWebFolder = "web";

// The result of the search is ignored on purpose: after a failure, or while a search is still
// running, the caller gets what is known so far, with empty members for the rest. The reference is
// to shared state, so later changes show through it.
const SearchFolders& Folders() {
    InitSearchPath();
    return CurrentSearchFolders();
}

// The test for an empty base matters because `BuildPath` skips empty parts: without it, "cfg" and
// "a.txt" would give "cfg/a.txt", a path relative to the working folder.
std::string BuildPathIfKnown(std::string_view base, std::string_view subfolder, std::string_view name) {
    return base.empty() ? "" : BuildPath(base, subfolder, name);
}

std::string UserSubfolder(std::string_view name) {
    const std::string& user = Folders().user;
    return user.empty() ? "" : AddPath(user, name);
}

std::string UserOrSystemFile(std::string_view subfolder, std::string_view name) {
    const std::string users = GetUserFile(subfolder, name);
    return IsFile(users) ? users : GetSystemFile(subfolder, name);
}

/// With every dot gone, no hub path can lead out of `base`.
std::string HubEntryFile(std::string_view base, std::string_view hubPath, std::string_view name) {
    if (base.empty()) return {};
    // `NativePath` has to come before the dots are replaced, since removing text codes may change
    // what the text holds. "Author.Game" becomes "author.game" and then "author/game", while ".."
    // turns into two separators, which lead nowhere.
    std::string folder = AsciiLowered(NativePath(hubPath));
    std::ranges::replace(folder, '.', PathSepChar());
    return StrCat(WithTrailingSep(base), folder, PathSepString(), name);
}

}  // namespace

std::string GetUserPath() {
    return CurrentSearchFolders().user;
}

std::string GetUserFile(std::string_view subfolder, std::string_view name) {
    return BuildPathIfKnown(Folders().user, subfolder, name);
}

std::string GetKeyFile(std::string_view name) {
    return GetUserFile({}, name);
}

std::string GetUserConfigFile(std::string_view name) {
    return GetUserFile(kConfigFolder, name);
}

std::string GetCrashTraceFile() {
    return GetUserConfigFile("trace.txt");
}

std::string GetUserBinFile(std::string_view name) {
    return GetUserFile(kBinFolder, name);
}

std::string GetUserLibFile(std::string_view name) {
    return GetUserFile(kLibFolder, name);
}

std::string GetRscFile(std::string_view name) {
    return GetUserFile(kCacheFolder, name);
}

// For process 1234 the folder is "cache/tmp1234/" in the user folder. An empty name makes
// `GetUserFile` end the path with a separator, so `CreatePathTo` gets the folder itself and not a
// file in it.
std::string GetInstanceRscFile(std::string_view name) {
    const std::string folder = StrCat(kCacheFolder, StrFormat("%ctmp%u", PathSepChar(), platform::ProcessId()));
    return CreatePathTo(GetUserFile(folder, {})) ? GetUserFile(folder, name) : "";
}

// Tries the program's own installation, then the registered one. When neither has the file, the
// path in the own installation is returned although nothing is there, so a result does not prove
// that the file exists.
std::string GetSystemFile(std::string_view subfolder, std::string_view name) {
    const std::string own = BuildPathIfKnown(Folders().parent, subfolder, name);
    if (IsFile(own)) return own;
    const std::string registered = GetInstallFile(subfolder, name);
    return own.empty() || IsFile(registered) ? registered : own;
}

std::string GetSystemConfigFile(std::string_view name) {
    return GetSystemFile(kConfigFolder, name);
}

std::string GetSystemLibFile(std::string_view name) {
    return GetSystemFile(kLibFolder, name);
}

std::string GetHelpFile(std::string_view name) {
    return GetSystemFile(kHelpFolder, name);
}

std::string GetInstallFile(std::string_view subfolder, std::string_view name) {
    return BuildPathIfKnown(Folders().install, subfolder, name);
}

// When the program's folder is known there is no fallback: the path is returned whether or not the
// file exists.
std::string GetBinFile(std::string_view name) {
    const std::string& program = Folders().program;
    return program.empty() ? GetSystemFile(kBinFolder, name) : BuildPath(program, {}, name);
}

std::string GetWebFile(std::string_view relativePath) {
    const std::string path = NativePath(SanitizeUtf8(relativePath));
    std::string kept;
    for (const std::string_view name : SplitText(path, PathSepChar())) {
        // Steps upward are dropped, not carried out, so "a/../b" becomes "a/b". Splitting after
        // `NativePath` means that backslashes and text codes cannot hide a "..". Separators are
        // put back just between names, so "/a//b" becomes the relative "a/b".
        if (name == "..") continue;
        EnsureTrailingSep(kept);
        kept += name;
    }
    return GetSystemFile(kWebFolder, kept);
}

std::string GetConfigFile(std::string_view name) {
    return UserOrSystemFile(kConfigFolder, name);
}

std::string GetLibFile(std::string_view name) {
    return UserOrSystemFile(kLibFolder, name);
}

std::string GetMyHubPath() {
    return UserSubfolder("MyHub");
}

std::string GetKeyInfoPath() {
    return UserSubfolder("KeyInfo");
}

std::string GetSkinsPath() {
    return UserSubfolder("Skins");
}

std::string GetMyHubFile(std::string_view name, std::string_view type, std::string_view hubPath) {
    // An absolute name needs no hub path, so this test comes before the one for an empty hub path.
    if (IsAbsolutePath(name)) return std::string(name);
    if (hubPath.empty()) return {};
    return HubEntryFile(type == kLibFolder ? GetUserLibFile({}) : GetMyHubPath(), hubPath, name);
}

// One pass that remembers the previous character. The ends are tested first, so a dot found in the
// loop has a word on both sides unless it follows another dot: "a.b-1" passes, "a..b" and ".a"
// fail. Slashes fail as not plain.
bool IsPlainHubPath(std::string_view hubPath) {
    if (hubPath.empty() || hubPath.front() == '.' || hubPath.back() == '.') return false;
    const auto plain = [](char c) { return IsAsciiAlnum(c) || c == '_' || c == '-'; };
    char previous = 0;
    for (const char c : hubPath) {
        if (c == '.' ? previous == '.' : !plain(c)) return false;
        previous = c;
    }
    return true;
}

void BuildHubFilePath(std::string_view type, std::string_view hubPath, std::string_view name, std::string& path) {
    path += GetMyHubFile(name, type, hubPath);
}

std::string GetSkinFile(std::string_view name, std::string_view hubPath) {
    if (!hubPath.empty()) return HubEntryFile(GetSkinsPath(), hubPath, name);
    const std::string skins = GetSkinsPath();
    // `GetSkinsPath` ends without a separator, so the literal brings its own.
    return skins.empty() ? "" : StrCat(skins, "/ORVAK/", name);
}

std::string GetTempRscFile() {
    const std::string folder = GetRscFile({});
    if (folder.empty() || !CreatePathTo(folder)) return {};
    // Not the library's generator: a world can seed that, and two such worlds would pick the same names.
    std::random_device random;
    // The name is free when it is tested, but nothing is created to hold it. A caller that must
    // own the file has to open it exclusively, as `OpenTempFile` does.
    while (true) {
        std::string path = StrFormat("%s%X", folder.c_str(), random());
        if (!IsFile(path)) return path;
    }
}

UniqueFile OpenTempFile() {
    if (UniqueFile file = platform::OpenAnonymousFile()) return file;
    const std::string path = GetTempRscFile();
    // The "x" makes opening fail if the file has appeared since the name was picked. The name is
    // removed just after a successful open, because after a failed one it could belong to someone
    // else's file. The open handle keeps the data until it is closed.
    UniqueFile file = OpenFile(path, "w+bx");
    if (file) RemoveFile(path);
    return file;
}

}  // namespace orvak
