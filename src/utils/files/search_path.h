#pragma once

#include <functional>
#include <string>
#include <string_view>

/// Finds the folders of the installation and of the user. Event loop's thread only.
namespace orvak {

/// Each is empty while unknown. All but `program` end with a separator.
struct SearchFolders {
    std::string program;  ///< Holds the running program.
    std::string parent;   ///< Above that: the root of the program's own installation.
    std::string install;  ///< The installation that the stored value "installpath" names.
    std::string user;     ///< The user's settings, caches, keys, libraries and games.
};

/// The questions that the search may have for the user. A front end that sets none cancels and answers no.
struct SearchPrompts {
    /// Gives a folder, or an empty text to cancel.
    std::function<std::string(std::string_view prompt)> askFolder;
    std::function<bool(std::string_view title, std::string_view question)> askYesNo;
};

void SetSearchPrompts(SearchPrompts prompts);

/// Searches on the first call, and again after a failure. False when no user folder was found, and during the search.
bool InitSearchPath();
/// As they stand; starts no search.
const SearchFolders& CurrentSearchFolders();
/// Makes the next `InitSearchPath` search afresh.
void ForgetSearchPath();
/// Takes `folder` for the root of the program's own installation in place of the folder above the program's, for a
/// program that must keep off the files of the installation it runs from, as a test does; empty goes back to that
/// one. Outlasts `ForgetSearchPath`.
void UseOwnInstallation(std::string_view folder);

/// Chooses the user folder for this and later runs; with `transfer` the user's data moves there.
[[nodiscard]] bool SetUserPath(std::string_view path, bool transfer);
/// Copies or moves what belongs to a user folder, and nothing else.
[[nodiscard]] bool TransferUserFolder(std::string_view destination, std::string_view source, bool copy);

bool PathExists(std::string_view path);
bool IsNetworkPath(std::string_view path);
/// Makes the folder if need be, and tries it with a file that it deletes again.
bool IsWritableFolder(std::string_view folder);
/// Asks the front end. Without a trailing separator; empty when cancelled.
std::string ChooseFolder(std::string_view prompt);

}  // namespace orvak
