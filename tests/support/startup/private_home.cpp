// Part of every test program, so that none reads or writes the settings and caches of whoever runs it, nor the files
// of the installation that it runs from: the web folder beside the programs serves every world that they run.

#include <cstdlib>

#include "support/temp_folder.h"
#include "utils/files/search_path.h"

namespace orvak::test {
namespace {

struct PrivateHome {
    PrivateHome() {
        setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), /*replace=*/1);
        setenv("XDG_DATA_HOME", folder.Path("data").c_str(), /*replace=*/1);
        UseOwnInstallation(folder.Path("installation"));
    }

    TempFolder folder;
};

const PrivateHome privateHome;

}  // namespace
}  // namespace orvak::test
