// A whole session of a world with the client, as the client's own connection meets it: the world's answer to the
// hello, the login and the messages after it, with time passing between them and the map drawn, and the world
// closing the link and the client making another. The input is a recording of records (tests/client/session_replay.h);
// the seeds are sessions of the example game and of a world with panels, images, animations and missiles.

#include <cstdlib>
#include <filesystem>

#include "client/session_replay.h"
#include "harness/fuzz_input.h"
#include "utils/files/path_lookup.h"
#include "utils/settings/settings.h"

namespace {

std::string UserFolder(std::string_view name) {
    return orvak::fuzz::ScratchFolder() + "/" + std::string(name);
}

/// Each input plays to a user that the client has never seen, so that what one session stored cannot change the
/// next, nor pile up.
void ForgetUser() {
    std::error_code ignored;
    for (const char* folder : {"config", "data"}) std::filesystem::remove_all(UserFolder(folder), ignored);
    orvak::FreeConfig();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace orvak;
    // The client keeps its settings, certificates and cache in the scratch folder, never in the user's.
    setenv("XDG_CONFIG_HOME", UserFolder("config").c_str(), /*replace=*/1);
    setenv("XDG_DATA_HOME", UserFolder("data").c_str(), /*replace=*/1);
    if (!ChangeDir(fuzz::ScratchFolder())) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    ForgetUser();
    test::ManualTimers manual;
    test::RecordingClient front{manual.timers};
    front.InitClient();
    front.GuestLogin();
    test::ReplaySession(front, manual, fuzz::Bytes(data, size));
    front.CloseClient();
    return 0;
}
