#include "client/zalk_client_core.h"

#include "api/orvak_lib.h"
#include "api/zalk_client.h"
#include "client/display/expansion/icon_frames.h"
#include "client/front_end.h"
#include "client/messages/sound_queue.h"
#include "client/resources/icon_loading.h"
#include "icons/formats/icon_files.h"
#include "icons/model/icon.h"
#include "net/protocol/to_server.h"
#include "world_format/values/direction.h"

namespace orvak::client {

namespace {
ZalkClientCore* theClient = nullptr;
}  // namespace

ZalkClientCore* TheClient() {
    return theClient;
}

ZalkClientCore::ZalkClientCore(ZalkClient& owner, TimeLib& timers) : owner(owner), timers(timers) {
    theClient = this;
    orvaklib.SetUrlResourceLookup(
        [this](std::string_view url, ClassyCallback* callback, bool reload) { lookups.Lookup(url, callback, reload); });
    sendToWorld = [this](const NetMsg& message) { return connection.Send(message); };
    resources.events.required = [this](bool requested, bool duringSplash) {
        if (duringSplash) this->owner.ResourcesReceived_CIO(true);
        // Worlds from this version on wait for the word that the resources are there before the login goes on.
        constexpr uint32_t kVersionAwaitingResources = 402;
        if (requested && world.server.version >= kVersionAwaitingResources) {
            connection.Send(to_server::ResourcesReady{});
        }
    };
    world.sweep.resources = &resources;
    world.sweep.outsideRoots = [this](const std::function<void(Cid)>& mark) {
        stats.Sweep();
        for (const Cid object : world.lists.panels) mark(object);
        this->owner.EnumShownCids_CIO(mark);
        for (const uint32_t icon : particles.AllIconResources()) resources.MarkIconUsed(icon);
    };
    world.iconResources = &resources;
    resources.loadIcon = [this](uint32_t id, ClientResource& record) { return LoadResourceIcon(*this, id, record); };
    resources.unloadIcon = [this](uint32_t id) { this->owner.ReleaseIcon_CIO(id, true); };
    resources.iconHeld = [this](uint32_t id) {
        // The front end's table holds one reference; another means the icon is still shown somewhere.
        const QXIcon* icon = this->owner.FindIconObject_CIO(id);
        return icon && icon->RefCount() >= 2;
    };
    display.findIcon = [this](uint32_t id) -> const QXIcon* { return this->owner.FindIconObject_CIO(id); };
    // A screen_loc that cannot be read is worth a word to whoever may debug the world, once for each text.
    display.Screens().warn = [this](std::string_view text) {
        if (!worldSession.mayDebug) return false;
        ClientPrintf("ORVAK Warning: invalid screen_loc \"%.*s\"\n", static_cast<int>(text.size()), text.data());
        return true;
    };
    display.findParticles = [this](Cid object) { return particles.Use(object, world.time); };
    display.profiler = [this](ClientProfileCategory category, uint64_t ticks) {
        if (profiling) AddToProfile(ToUnderlying(category), ticks);
    };
    // A movable's particle set is its own, and goes when the movable does.
    world.movableDeleted = [this](MovableKind kind, uint32_t index) {
        const Cid owner = kind == MovableKind::kMob ? MakeMobCid(index) : MakeObjCid(index);
        particles.Apply(owner, ParticleSets::kNone, {}, 0, world.time);
    };
    resources.lookupSound = [this](uint32_t id) { this->owner.LookupSound(id); };
    resources.events.arrived = [this](uint32_t id, const ClientResource& record) {
        const RscType type = record.PlainType();
        if (type == RscType::kMusic || type == RscType::kSound) {
            dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kMoreResources));
            PlayQueuedSounds(*this, id);
        } else if (IsPictureRscType(type)) {
            dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kResources));
            pictures.IconsArrived();
        }
        RunReceivedFiles(*this, id);
        lookups.DeliverWaiting(id);
    };
}

void ZalkClientCore::RecomputeEffects() {
    // World movement mode 1: every movable steps by whole tiles.
    constexpr uint32_t kTileMovementMode = 4;
    effects.Recompute(session.worldVersion, session.movementMode);
    world.glideRules =
        static_cast<uint8_t>(static_cast<uint8_t>(effects.glideMode) |
                             (session.movementMode == kTileMovementMode ? ClientWorld::kTileMovement : 0));
}

ZalkClientCore::~ZalkClientCore() {
    if (theClient != this) return;
    theClient = nullptr;
    orvaklib.SetUrlResourceLookup(nullptr);
}

bool ZalkClientCore::StepParticles() {
    // A particle is born with the first frame of its state facing south, the moving form of the state preferred, on
    // a clock of its own. One whose icon is not loaded yet, or has no such state, is drawn without an icon, at the
    // world's icon size.
    const FrameSource frames{.animations = world.iconAnimations,
                             .resources = world.iconResources,
                             .iconWidth = world.geometry.iconWidth,
                             .iconHeight = world.geometry.iconHeight,
                             .time = world.time};
    const auto findFrame = [&frames](uint32_t resource,
                                     std::string_view state) -> std::optional<ParticleSet::IconFrame> {
        constexpr bool kMoving = true, kOwnIcon = true, kSharedClock = false;
        const FrameResult frame =
            BuildAtomIcon(frames, resource, kSouth, kSouth, state, kMoving, kOwnIcon, kSharedClock, 0);
        return ParticleSet::IconFrame{.handle = frame.icon, .width = frame.width, .height = frame.height};
    };
    particles.profiler = nullptr;
    if (profiling) particles.profiler = [this](unsigned category, uint64_t time) { AddToProfile(category, time); };
    MapIconList& shown = display.Working();
    ZalkLocker lock(shown.mutex);
    const uint64_t waitStarted = TimeLib::Ticks();
    const bool stepped =
        particles.StepAll(world.time, static_cast<float>(tick.clientTickLagMilliseconds) / 100.0f, findFrame);
    if (profiling) AddToProfile(ToUnderlying(ClientProfileCategory::kWaitForParticles), TimeLib::Ticks() - waitStarted);
    // Workers stay for the next frame's pass, but not while nothing is drawn with particles.
    if (stepped) {
        particleWorkersIdle.Start(kParticleWorkersIdle, TimerMode::kOneShot, [this] { particles.Load().Cleanup(); });
    }
    // What the particles may be drawn with stays loaded while they live.
    for (const uint32_t resource : particles.AllIconResources()) resources.MarkIconUsed(resource);
    return stepped;
}

void ZalkClientCore::AddToProfile(unsigned category, uint64_t time) {
    if (category >= kProfileCategories) return;
    ZalkLocker lock(profileLock);
    profile.totals[category] += time;
    ++profile.counts[category];
}

ZalkClientCore::Profile ZalkClientCore::ReadProfile() {
    ZalkLocker lock(profileLock);
    return profile;
}

void ZalkClientCore::ResetProfile() {
    ZalkLocker lock(profileLock);
    profile = {};
}

}  // namespace orvak::client
