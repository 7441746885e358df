/*
 * Works out the user's base folders from environment variables, with the account record of the
 * effective user id behind them, and reads the login name from that record alone.
 */
#include "platform/files/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

#include "platform/files/file_system.h"
#include "platform/processes/process.h"

namespace orvak::platform {
namespace {

constexpr size_t kAccountBufferSize = 16 * 1024;

std::string AccountField(char* passwd::*field) {
    // The record's strings live in `buffer`, so the field is copied into the returned string
    // before the buffer goes. `found` stays null when the lookup fails or the id has no account.
    passwd account{};
    passwd* found = nullptr;
    std::array<char, kAccountBufferSize> buffer;
    getpwuid_r(geteuid(), &account, buffer.data(), buffer.size(), &found);
    return found && account.*field ? account.*field : "";
}

/// The XDG convention: the variable counts only when it holds an absolute path.
std::string BaseFolder(const std::string& variable, const char* belowHome) {
    // With HOME=/home/u, a relative value such as "conf" is passed over and the result is
    // /home/u/.config.
    if (const auto chosen = GetVariable(variable); chosen && chosen->starts_with('/')) return *chosen;
    const std::string home = GetVariable("HOME").value_or(AccountField(&passwd::pw_dir));
    return home.empty() ? "" : home + belowHome;
}

}  // namespace

std::string LoginName() {
    return AccountField(&passwd::pw_name);
}

std::string ConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::string DataHome() {
    const std::string folder = BaseFolder("XDG_DATA_HOME", "/.local/share");
    return !folder.empty() && MakeFolders(folder, Access::kOwnerOnly) ? folder : "";
}

}  // namespace orvak::platform
