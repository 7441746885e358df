#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

/// Where the files outside a project live. A result is empty when the folder that it needs is unknown, and an empty
/// name gives the folder itself. Event loop's thread only.
namespace orvak {

/// The user folder as it stands. Alone among these, it starts no search.
std::string GetUserPath();
std::string GetUserFile(std::string_view subfolder, std::string_view name);
std::string GetKeyFile(std::string_view name);
std::string GetUserConfigFile(std::string_view name);
std::string GetCrashTraceFile();
std::string GetUserBinFile(std::string_view name);
std::string GetUserLibFile(std::string_view name);
/// In the user's cache folder.
std::string GetRscFile(std::string_view name);
/// In a cache folder of this process's own, made on first use.
std::string GetInstanceRscFile(std::string_view name);

/// In the program's own installation, unless only the registered one has the file.
std::string GetSystemFile(std::string_view subfolder, std::string_view name);
std::string GetSystemConfigFile(std::string_view name);
std::string GetSystemLibFile(std::string_view name);
std::string GetHelpFile(std::string_view name);
/// In the registered installation.
std::string GetInstallFile(std::string_view subfolder, std::string_view name);
/// Beside the running program.
std::string GetBinFile(std::string_view name);
/// Never above the "web" folder, whatever the path: steps upward are dropped.
std::string GetWebFile(std::string_view relativePath);

/// The user's copy when there is one, else the system's.
std::string GetConfigFile(std::string_view name);
std::string GetLibFile(std::string_view name);

/// Without a trailing separator.
std::string GetMyHubPath();
std::string GetKeyInfoPath();
std::string GetSkinsPath();

/// Whether a hub path may name a folder: words of letters, digits, "_" and "-", joined by single dots. The hub's
/// word decides which folder an install writes and an uninstall deletes, so nothing else is taken.
bool IsPlainHubPath(std::string_view hubPath);
/// A file of an installed hub entry: "Author.Game" is the folder "author/game/", under the user's libraries for the
/// type "lib" and under MyHub otherwise. An absolute name is returned as it is.
std::string GetMyHubFile(std::string_view name, std::string_view type, std::string_view hubPath);
/// Appends the same to `path`.
void BuildHubFilePath(std::string_view type, std::string_view hubPath, std::string_view name, std::string& path);
std::string GetSkinFile(std::string_view name, std::string_view hubPath = {});

/// An unused name in the user's cache folder, which is made if need be.
std::string GetTempRscFile();
/// A nameless file, open for update, that vanishes when it is closed or the process ends. Null on failure.
UniqueFile OpenTempFile();

}  // namespace orvak
