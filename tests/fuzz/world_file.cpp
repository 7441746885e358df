// A compiled world: read and checked whole, then installed and started (tables, type pass, map, init procs and `New`),
// and every proc verified and translated as it would be before its first run.

#include "server/host/world_file.h"
#include "harness/fuzz_input.h"
#include "server/host/load_error.h"
#include "server/host/world_loader.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/world.h"
#include "server/procs/execution.h"
#include "server/procs/scheduler.h"
#include "server/storage/savefiles/savefile_lifetime.h"

namespace orvak::server {
namespace {

/// What a reboot does, so that each input starts from nothing and leaves nothing behind.
void EmptyTheWorld() {
    world.isLoaded = false;
    StopAllProcs();
    DeleteAllSavefiles();
    FreeWorldTables();
    hosting.shutDown = false;
    hosting.safetyLevel = ServerSafetyLevel::kSafe;
}

}  // namespace
}  // namespace orvak::server

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    using namespace orvak::server;
    const std::string_view bytes = fuzz::Text(data, size);
    try {
        const WorldFile file = ReadWorldFile(bytes, std::nullopt);
        // A world that turns the loop checks off may run for ever, as its author asked.
        if (file.header.flags.Has(WorldFlag::kNoLoopChecks)) return 0;
    } catch (const LoadingException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    EmptyTheWorld();
    LoadWorldFile(fuzz::WriteScratchFile("world.qxb", bytes), {});
    if (world.isLoaded) {
        for (ProcId id = 0; id < world.procs.size(); ++id) (void)PrepareProc(id);
    }
    EmptyTheWorld();
    return 0;
}
