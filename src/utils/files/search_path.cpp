/*
 * Finds the folders of the program, its installation and the user's data, and keeps them in one
 * shared `Search`. `InitSearchPath` runs the search once; the user folder takes the most work,
 * going from the recorded choice through the usual places to a question to the user, and the
 * choice is then recorded for later runs. Prompts must be set before the search, as without them
 * the questions are skipped. `ForgetSearchPath` and `UseOwnInstallation` make the next call search
 * again, while `SetUserPath` replaces the user folder directly.
 */
#include "utils/files/search_path.h"

#include <optional>
#include <utility>

#include "platform/files/file_system.h"
#include "platform/files/stored_values.h"
#include "platform/files/user_folders.h"
#include "platform/processes/process.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kInstallPathValue = "installpath";
constexpr std::string_view kUserPathValue = "userpath";

/// Marks a folder as one that has been in use.
constexpr std::string_view kKeyFile = "key.txt";
// `TransferUserFolder` takes these items and nothing else. A new kind of user data has to be added
// here, or it stays behind when the folder moves.
constexpr std::string_view kUserDataItems[] = {"bin", "cache", "cfg", "KeyInfo", "lib", "MyHub", "Skins", kKeyFile};

// `kRunning` marks a search in progress, so that a call made from within it, for instance by a
// prompt, returns at once instead of starting a second search.
struct Search {
    enum class State { kNotDone, kRunning, kDone };

    State state = State::kNotDone;
    SearchFolders folders;
    SearchPrompts prompts;
    std::string ownInstallation;  ///< Where set, the root of the installation in place of the program's.
};

Search& TheSearch() {
    static Search* const search = new Search;
    return *search;
}

// The order spares a network folder the write test, which would create a file there.
bool IsLocalAndWritable(std::string_view folder) {
    return !IsNetworkPath(folder) && IsWritableFolder(folder);
}

// Existence is tested first because `IsWritableFolder` makes a missing folder, and a mere
// candidate must not come into being by being tested.
bool IsUsable(std::string_view folder) {
    return PathExists(folder) && IsLocalAndWritable(folder);
}

// The user's own record goes before the machine's. A record whose folder is gone is passed over,
// so the other one still gets its turn.
std::string FindInstallFolder() {
    for (const auto scope : {platform::StoreScope::kUser, platform::StoreScope::kMachine}) {
        const std::optional<std::string> folder = platform::GetStoredValue(kInstallPathValue, scope);
        if (folder && PathExists(*folder)) return WithTrailingSep(*folder);
    }
    return {};
}

/// The folder under the user's data home, which need not exist yet. One that cannot serve becomes `oldFolder`.
std::string ProposeStandardFolder(std::string& oldFolder) {
    const std::string dataHome = platform::DataHome();
    if (dataHome.empty()) return {};
    const std::string folder = AddPath(dataHome, "ORVAK/");
    const bool hasBeenUsed = PathExists(AddPath(folder, kKeyFile));
    // A folder that holds the key file is tested itself. Otherwise the test goes to the data home,
    // since testing the folder could create it before it has been chosen.
    if (IsLocalAndWritable(hasBeenUsed ? folder : dataHome)) return folder;
    if (oldFolder.empty() && PathExists(folder)) oldFolder = folder;
    return {};
}

// For "/opt/orvak/" and the login "ann" this gives "/opt/orvak/users/ann/". No separator is added
// after the parent, so it must already end with one.
std::string FolderInsideInstallation(const std::string& parentFolder) {
    if (parentFolder.empty()) return {};
    const std::string login = platform::LoginName();
    return StrCat(parentFolder, "users/", login.empty() ? "default" : login, "/");
}

// Folders that exist are preferred to making a new one: first the standard folder, then the one
// inside the installation. Next the standard folder is created, and the user is asked last.
// `oldFolder` may be filled on the way with an existing folder that cannot be written.
std::string ChooseUserFolder(const std::string& parentFolder, std::string& oldFolder) {
    const std::string standard = ProposeStandardFolder(oldFolder);
    if (IsUsable(standard)) return standard;
    if (std::string inside = FolderInsideInstallation(parentFolder); IsUsable(inside)) return inside;
    // The folder will hold the user's keys.
    if (!standard.empty() && platform::MakeFolders(standard, FileAccess::kOwnerOnly)) return standard;

    const std::string chosen = ChooseFolder("Please specify the location where you would like ORVAK to store data:");
    // The chosen folder must already exist and be writable. No answer gives an empty path, which
    // ends the search without a user folder.
    return IsUsable(chosen) ? WithTrailingSep(chosen) : "";
}

void OfferToCopy(const std::string& oldFolder, const std::string& userFolder) {
    const auto& askYesNo = TheSearch().prompts.askYesNo;
    const std::string question = StrFormat(
        "Your old ORVAK data folder is inaccessible for writing. Do you want to copy your old files from %s to %s?",
        oldFolder.c_str(), userFolder.c_str());
    if (askYesNo && askYesNo("Copy data files", question)) {
        // A failed copy does not stop the search. Copying, unlike moving, leaves the old files in
        // place.
        static_cast<void>(TransferUserFolder(userFolder, oldFolder, /*copy=*/true));
    }
}

std::string FindUserFolder(const std::string& parentFolder) {
    const std::string recorded = WithTrailingSep(platform::GetStoredValue(kUserPathValue).value_or(""));
    if (IsUsable(recorded)) return recorded;

    // A recorded folder that exists but cannot be used is kept as the source for copying;
    // `ChooseUserFolder` sets another just when this is empty.
    std::string oldFolder = PathExists(recorded) ? recorded : "";
    const std::string folder = ChooseUserFolder(parentFolder, oldFolder);
    if (folder.empty()) return {};
    if (!oldFolder.empty()) OfferToCopy(oldFolder, folder);
    // If the choice cannot be recorded, the next run makes it again.
    static_cast<void>(platform::SetStoredValue(kUserPathValue, folder));
    return folder;
}

}  // namespace

void SetSearchPrompts(SearchPrompts prompts) {
    TheSearch().prompts = std::move(prompts);
}

bool InitSearchPath() {
    Search& search = TheSearch();
    // While a search is running this returns false, although some folders may already be filled
    // in.
    if (search.state != Search::State::kNotDone) return search.state == Search::State::kDone;
    search.state = Search::State::kRunning;

    SearchFolders& folders = search.folders;
    folders = {.program = std::string(GetPathPart(platform::ProgramPath()))};
    // `program` has no trailing separator, so its folder part is the parent: "/opt/orvak/bin"
    // gives "/opt/orvak/".
    folders.parent = search.ownInstallation.empty() ? GetFolderPart(folders.program) : search.ownInstallation;
    folders.install = FindInstallFolder();
    folders.user = FindUserFolder(folders.parent);

    // After a failure the state goes back to `kNotDone`, so the next call searches, and may ask,
    // again. The other folders found stay readable meanwhile.
    search.state = folders.user.empty() ? Search::State::kNotDone : Search::State::kDone;
    return !folders.user.empty();
}

const SearchFolders& CurrentSearchFolders() {
    return TheSearch().folders;
}

// The prompts and the own installation survive; just the results are dropped.
void ForgetSearchPath() {
    TheSearch().state = Search::State::kNotDone;
    TheSearch().folders = {};
}

void UseOwnInstallation(std::string_view folder) {
    // Made absolute at once, so that a later change of the working folder does not alter it. The
    // search is then forgotten because the parent folder derives from this value.
    TheSearch().ownInstallation = folder.empty() ? std::string() : WithTrailingSep(GetAbsolutePath(folder));
    ForgetSearchPath();
}

bool SetUserPath(std::string_view path, bool transfer) {
    if (path.empty()) return false;
    const std::string folder = WithTrailingSep(GetAbsolutePath(path));
    // The old folder must be known before the new one is recorded, or the search would find the
    // new one and there would be nothing to move.
    if (transfer) InitSearchPath();
    if (!platform::SetStoredValue(kUserPathValue, folder)) return false;
    // From here on the new folder is in force, even if the transfer then fails and the result is
    // false.
    const std::string oldFolder = std::exchange(TheSearch().folders.user, folder);
    return !transfer || oldFolder.empty() || TransferUserFolder(folder, oldFolder, /*copy=*/false);
}

bool TransferUserFolder(std::string_view destination, std::string_view source, bool copy) {
    // Real paths make the tests for equality and nesting hold across links and differences in
    // case. The destination need not exist yet.
    const std::string to = WithTrailingSep(GetRealPath(destination));
    const std::string from = WithTrailingSep(GetRealPath(source));
    if (to.empty() || from.empty()) return false;
    if (to == from) return true;
    if (!platform::MakeFolders(to, FileAccess::kOwnerOnly)) return false;

    const auto transfer = copy ? platform::CopyTree : platform::MoveTree;
    bool allArrived = true;
    for (const std::string_view item : kUserDataItems) {
        const std::string itemPath = ResolvePath(AddPath(from, item));
        if (!PathExists(itemPath)) continue;
        // A folder cannot go into itself.
        allArrived &= !PathIsUnder(to, itemPath) && transfer(itemPath, ResolvePath(AddPath(to, item)));
    }
    return allArrived;
}

bool PathExists(std::string_view path) {
    return IsFile(path);
}

bool IsNetworkPath(std::string_view path) {
    // `NativePath` turns backslashes into slashes, so a path that begins with two backslashes is
    // caught by its text alone, before the system is asked.
    return NativePath(path).starts_with("//") || platform::IsNetworkPath(ResolvePath(path));
}

// Proves that the folder can be written by writing a small file and reading it back. As a side
// effect a missing folder is created. The process id in the name keeps programs running at the
// same time from disturbing each other's test.
bool IsWritableFolder(std::string_view folder) {
    if (folder.empty()) return false;
    const std::string probe = AddPath(folder, StrFormat("__orvak_cfg%u.txt", platform::ProcessId()));
    if (!CreatePathTo(probe)) return false;

    const std::string text = StrFormat("%u\n", static_cast<uint32_t>(TimeLib::Now().seconds));
    // The file is closed at the end of this statement, which flushes the text before it is read
    // back.
    if (const UniqueFile file = OpenFile(probe, "w")) std::fputs(text.c_str(), file.get());
    const bool cameBack = ReadWholeFile(probe) == text;
    RemoveFile(probe);
    return cameBack;
}

std::string ChooseFolder(std::string_view prompt) {
    const auto& askFolder = TheSearch().prompts.askFolder;
    return askFolder ? std::string(WithoutTrailingSep(askFolder(prompt))) : "";
}

}  // namespace orvak
