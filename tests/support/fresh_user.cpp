/*
 * Points the working folder and the XDG folders into a temporary folder, drops the library's
 * search path and settings, and points them back at the end.
 */
#include "support/fresh_user.h"

#include "utils/files/path_lookup.h"
#include "utils/files/search_path.h"
#include "utils/files/system_services.h"
#include "utils/settings/settings.h"

namespace orvak::test {
namespace {

void BecomeUser(const std::string& workingFolder, const std::string& configHome, const std::string& dataHome) {
    ChangeDir(workingFolder);
    SetEnv("XDG_CONFIG_HOME", configHome);
    SetEnv("XDG_DATA_HOME", dataHome);
    SetSearchPrompts({});
    ForgetSearchPath();
    FreeConfig();
}

}  // namespace

// An unset variable is kept as "", which the XDG rules treat alike.
FreshUser::FreshUser()
    : oldWorkingFolder(QueryCwd()),
      oldConfigHome(GetEnv("XDG_CONFIG_HOME").value_or("")),
      oldDataHome(GetEnv("XDG_DATA_HOME").value_or("")) {
    BecomeUser(Path(), Path("config"), Path("data"));
}

// Runs before the TempFolder base is destroyed, so the process has left that folder by then.
FreshUser::~FreshUser() {
    BecomeUser(oldWorkingFolder, oldConfigHome, oldDataHome);
}

}  // namespace orvak::test
