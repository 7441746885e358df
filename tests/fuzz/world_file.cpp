// A compiled world: read and checked whole, then installed and started (tables, type pass, map, init procs and `New`),
// and every proc verified and translated as it would be before its first run.

#include <chrono>

#include "harness/fuzz_input.h"
#include "server/host/load_error.h"
#include "server/host/world_file.h"
#include "server/host/world_loader.h"
#include "server/interpreter/loop_check.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/world/world.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/scheduler.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "support/quiet_server.h"

namespace orvak::server {
namespace {

using Clock = std::chrono::steady_clock;

/// How long the procs of one input may run. A world's code may run as long as its author likes, within the loop checks;
/// here it has this long, far below the time after which the run counts an input as hung.
constexpr std::chrono::seconds kProcTimePerInput(2);

/// Loops are suspected after fewer jumps and slices are short, so that a world whose every proc loops without a call
/// gives way in a moment, however much each turn of its loops does.
constexpr LoopLimits kFuzzLoopLimits{.checkedBudget = 2000, .backgroundSlice = std::chrono::milliseconds(10)};

/// The front end of the worlds that the target loads. It says nothing and hears of each proc that starts or wakes: once
/// the input's time is spent, it ends every proc that runs, as a world's own `shutdown` would, so that procs that call
/// one another without end are cut short as well.
class WatchfulHost final : public test::QuietServer<> {
public:
    void StartInput() { deadline = Clock::now() + kProcTimePerInput; }

    void ServerRecordProc(std::string_view) override {
        if (Clock::now() > deadline) UnwindAllFrames();
    }

private:
    Clock::time_point deadline;
};

/// Made once and kept for the life of the process, as a front end's is.
WatchfulHost& Host() {
    static WatchfulHost* const host = [] {
        loopLimits = kFuzzLoopLimits;
        return new WatchfulHost;
    }();
    return *host;
}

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
    // The world's folder is the scratch folder, in which its procs may leave files for the next input to find.
    fuzz::ClearScratchFolder();
    Host().StartInput();
    LoadWorldFile(fuzz::WriteScratchFile("world.qxb", bytes), {});
    if (world.isLoaded) {
        for (ProcId id = 0; id < world.procs.size(); ++id) (void)PrepareProc(id);
    }
    EmptyTheWorld();
    return 0;
}
