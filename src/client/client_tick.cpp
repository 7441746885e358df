#include "client/client_tick.h"

#include <algorithm>
#include <chrono>

#include "api/zalk_client.h"
#include "client/messages/request_pass.h"
#include "client/zalk_client_core.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/links/socket_lib.h"
#include "platform/processes/steam_library.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak::client {
namespace {

constexpr uint32_t kSweepEvery = 1024;
constexpr std::chrono::seconds kShutdownPollInterval{1};

}  // namespace

ClientTick::ClientTick(ZalkClientCore& client) : client(client), timer(client.timers), shutdownPoll(client.timers) {
    ResetClock();
}

void ClientTick::ResetClock() {
    clearTime = client.timers.CurrentTime();
    client.world.time = 0;
}

void ClientTick::Start() {
    timer.Start(std::chrono::microseconds(intervalMicroseconds), TimerMode::kPeriodic, [this] { Tick(); });
}

void ClientTick::Stop() {
    timer.Abort();
}

void ClientTick::SetTickLags(uint32_t serverMilliseconds, uint32_t clientMilliseconds) {
    serverMilliseconds = std::max<uint32_t>(serverMilliseconds, 1);
    if (clientMilliseconds == 0) clientMilliseconds = serverMilliseconds;
    serverTickLagMicroseconds = serverMilliseconds * 1000;
    clientTickLagMilliseconds = clientMilliseconds;
    client.world.flicks.clientTickLag = clientMilliseconds;
    intervalMicroseconds =
        std::min({clientMilliseconds * 1000, serverMilliseconds * 1000, kDefaultIntervalMicroseconds});
    client.timers.SetPrecision(clientTickLagMilliseconds * 1000);
    if (timer.IsRunning()) Start();
}

void ClientTick::Tick() {
    TraceCheckpoint(CrashTraceMode::kRewind);
    ZalkClient& front = client.owner;
    platform::SteamRunCallbacks();
    front.FlushSockets_CIO();
    SocketLib::Instance().ProcessLoopbacks();
    StepWorld();
    if (std::exchange(client.world.viewChanged, false)) NotifyViewChanged();
    if (TakeRedraw()) front.Redraw_CIO();
    // A missile's step is drawn at the next tick, with whatever else changes by then.
    client.world.StepMissiles();
    client.dispatcher.StepRefreshCountdown();
    client.world.RecheckMovablesOnMap();
    SendResourceRequests(client);
    if ((counter++ % kSweepEvery) == 0 || client.world.sweep.IsDue()) {
        TraceCheckpoint();
        SweepWorld();
    }
    front.TickDone_CIO();
    // A shutdown that waits for nothing more ends at this tick, not at its next poll.
    if (shutdownState != 0 && NothingPending()) PollShutdown();
    if (timer.IsRunning()) client.timers.AdjustTimer(timer.Id(), std::chrono::microseconds(intervalMicroseconds), true);
    TraceCheckpoint();
}

void ClientTick::StepWorld() {
    ClientWorld& world = client.world;
    ++world.tick;
    // The clock is the time since the state was cleared, however often the front end ticks.
    const std::chrono::duration<double, std::deci> elapsed = client.timers.CurrentTime() - clearTime;
    world.time = static_cast<float>(elapsed.count());
    world.StepIconAnimations(client.animating);
    // Glide speeds are in pixels per tick of the world: each glide step moves by the world's ticks since the last.
    const float serverTickMilliseconds = static_cast<float>(std::max<uint32_t>(serverTickLagMicroseconds, 1)) / 1000;
    const std::chrono::duration<double, std::milli> now = client.timers.CurrentTime().time_since_epoch();
    world.GlideStep(now.count(), serverTickMilliseconds,
                    static_cast<float>(clientTickLagMilliseconds) / serverTickMilliseconds);
    // An older world's image changes wait for their sync, which comes at the latest with the next tick.
    if (world.server.QueuesImages()) world.RunImageSync();
}

bool ClientTick::TakeRedraw() {
    ClientWorld& world = client.world;
    // While any animation step lives, every tick may show something new.
    if (std::exchange(world.redraw, false) || std::exchange(world.displayChanged, false) || LiveAnimationSteps() > 0) {
        redraw = true;
        ++world.displayChanges;
    }
    return std::exchange(redraw, false);
}

void ClientTick::NotifyViewChanged() {
    const ClientWorld& world = client.world;
    const ViewState& view = world.view;
    const TileGeometry& geometry = world.geometry;
    MapViewRecord record{.originX = view.centreX - view.viewWidth / 2,
                         .originY = view.centreY - view.viewHeight / 2,
                         .level = world.window.z,
                         .width = view.viewWidth,
                         .height = view.viewHeight,
                         .marginLeft = view.margins[0],
                         .marginBottom = view.margins[1],
                         .marginRight = view.margins[2],
                         .marginTop = view.margins[3],
                         .iconWidth = geometry.iconWidth,
                         .iconHeight = geometry.tileHeight,
                         .direction = view.direction,
                         .mapFormat = static_cast<uint8_t>(geometry.format & ~TileGeometry::kNotNativeSize)};
    client.owner.SetMapView_CIO({}, record);
    client.RefreshScreens();
}

void ClientTick::SweepWorld() {
    client.world.sweep.Run();
    const std::vector<uint32_t> released = client.world.sweep.TakeReleasedAppearances();
    SendAppearanceRelease(client, released);
}

bool ClientTick::NothingPending() const {
    const HubProxyPager* pager = client.hub->Proxy();
    const bool pagerOn = pager && pager->IsPagerConnected();
    return !client.connection.IsConnected() && !pagerOn && !client.hub->IsBusy() && !client.hosting.HostsWorld();
}

void ClientTick::StartShutdown() {
    TraceCheckpoint();
    if (shutdownState != 0) {
        client.owner.SetShutdownClient(true);
        return;
    }
    shutdownState = 1;
    if (client.connection.IsConnected()) client.connection.CloseGameConnection();
    client.hosting.EndWorld();
    client.hub->BeginShutdown();
    shutdownPoll.Start(kShutdownPollInterval, TimerMode::kPeriodic, [this] { PollShutdown(); });
    PollShutdown();
}

void ClientTick::PollShutdown() {
    TraceCheckpoint();
    if (shutdownState == 0) return;
    if (!NothingPending()) {
        if (++shutdownState <= kMostShutdownPolls) {
            // The graceful close is asked again, so that a world that does not answer is cut off after ten seconds,
            // and so is the hub's part of the shutdown.
            client.connection.CloseGameConnection();
            client.hub->BeginShutdown();
            return;
        }
    }
    shutdownPoll.Abort();
    // What the hub still had to do when the polls ran out is told, to find out why.
    if (shutdownState > kMostShutdownPolls) client.hub->DumpQueue();
    client.keys.CloseCurrent();
    StartShutdown();
}

void ClientTick::ClearShutdown() {
    shutdownState = 0;
    shutdownPoll.Abort();
}

}  // namespace orvak::client
