#include "server/builtins/files/shell.h"

#include <set>
#include <string>

#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/procs/reply_waits.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

/// With any of these a line can run more than its first word says.
constexpr std::string_view kShellMetacharacters = ";&|<>()$`\\\"'=\t\r\n";

/// The programs that the host allowed, by their first word as typed. They match by letter case: on this system "Backup"
/// and "backup" are two programs, so the host's yes to one must not run the other unasked.
struct AllowedPrograms final : WorldExtension {
    std::set<std::string, std::less<>> names;
};

bool MayRun(std::string_view command) {
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted) return true;
    const std::string_view program = command.substr(0, command.find(' '));
    const bool isPlain = !program.empty() && command.find_first_of(kShellMetacharacters) == std::string_view::npos;
    if (isPlain && world.extensions.Get<AllowedPrograms>().names.contains(program)) return true;

    if (!HostAskPermission("Safe Mode", StrCat("Allow execution of command '", command, "'?"))) return false;
    if (isPlain) world.extensions.Get<AllowedPrograms>().names.emplace(program);
    return true;
}

}  // namespace

bool RunShell(std::string_view command) {
    if (!MayRun(command)) {
        RuntimeError("Safety violation: tried to use shell()");
        return false;
    }
    FlushAllSavefiles();
    HostBeforeExternalProcess();
    const std::optional<uint32_t> commandId = HostStartShellCommand(command);
    HostAfterExternalProcess();
    return commandId && WaitForReply({.kind = WaitKind::kProcess, .key = *commandId});
}

}  // namespace orvak::server
