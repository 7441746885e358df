#include "server/players/map/animation_sending.h"

#include <algorithm>

#include "net/protocol/image_messages.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/map_update.h"
#include "server/players/map/web_map_sender.h"
#include "server/players/output/map_output.h"
#include "server/players/view/shown_objects.h"

namespace orvak::server {
namespace {

using enum AnimationFlag;
using to_client::AnimationSteps;

/// The flags that stay on the server.
constexpr AnimationFlags kUnsentFlags{kFinished};

/// The kind of atom that the message names, and whether it is one that a client can be sent the animation of.
std::optional<AnimationSteps::Target> TargetOf(Value target) {
    switch (target.tag) {
        case ValueTag::kTurf: return AnimationSteps::kTurf;
        case ValueTag::kObj: return AnimationSteps::kObj;
        case ValueTag::kMob: return AnimationSteps::kMob;
        case ValueTag::kArea: return AnimationSteps::kArea;
        case ValueTag::kClient: return AnimationSteps::kScreen;
        case ValueTag::kImage: return AnimationSteps::kImage;
        default: return std::nullopt;
    }
}

/// False for an atom that is gone.
bool Exists(Value target) {
    switch (target.tag) {
        case ValueTag::kTurf: return IsTurfOnMap(target);
        case ValueTag::kObj:
        case ValueTag::kMob: return GetMovable(target) != nullptr;
        case ValueTag::kArea: return GetArea(target.datum) != nullptr;
        case ValueTag::kClient: return world.clients.Find(target.datum) != nullptr;
        case ValueTag::kImage: return GetImage(target.datum) != nullptr;
        default: return false;
    }
}

AnimationStep* LastOf(AnimationStep* step) {
    while (step->next) step = step->next.get();
    return step;
}

/// The flag word as the client is to read it. A step that is no longer the one being built loses its mark of having
/// been sent for an image, which only the world thread may note in the step itself.
uint32_t WireFlags(AnimationStep& step, const ServerClient& client, const AnimationStep* current) {
    AnimationFlags flags = step.flags;
    flags.Clear(kUnsentFlags);
    if (client.clientBuild < to_client::kGroupedStepsBuild) flags.Clear(kStartsChain);
    if (flags.Has(kSentForImage) && &step != current) {
        flags.Clear(kSentForImage);
        if (!IsOnMapWorker()) step.flags.Clear(kSentForImage);
    }
    return flags.Bits();
}

/// Whether a native client holds the atom, so that an animation that names it means something to it.
bool NativeSeesAtom(const ServerClient& client, Value atom) {
    const ClientMapState& state = client.map;
    const auto holds = [](const auto& tree, uint32_t id) {
        return std::ranges::binary_search(tree.records, id, {}, [](const auto& record) { return record.id; });
    };
    switch (atom.tag) {
        case ValueTag::kObj: return holds(state.objs, atom.datum);
        case ValueTag::kMob: return holds(state.mobs, atom.datum);
        case ValueTag::kArea: return holds(state.areas, atom.datum);
        case ValueTag::kClient: return atom.datum == client.index;
        case ValueTag::kTurf: {
            const std::optional<TurfPoint> point = TurfValueToXYZ(atom);
            const bool inWindow = point && state.sentCentre && state.sentCentre->z == point->z &&
                                  state.sentWindow.Contains(point->x, point->y);
            return inWindow || std::ranges::binary_search(state.farTurfs, atom.datum) ||
                   holds(state.notableTurfs, atom.datum);
        }
        default: return false;
    }
}

/// The same for a browser, by its own records of what it was shown. A turf counts from the moment its cell was sent.
bool BrowserSeesAtom(ServerClient& client, Value atom) {
    WebClientState* state = WebStateOf(client);
    if (!state) return false;
    switch (atom.tag) {
        case ValueTag::kObj:
        case ValueTag::kMob: return state->objects.Contains(atom) || state->screens.Contains(atom);
        case ValueTag::kArea: return state->areas.Contains(atom);
        case ValueTag::kClient: return atom.datum == client.index;
        case ValueTag::kTurf: {
            const ClientMapState& map = client.map;
            const std::optional<TurfPoint> point = TurfValueToXYZ(atom);
            return point && map.sentCentre && map.sentCentre->z == point->z &&
                   map.sentWindow.Contains(point->x, point->y);
        }
        default: return false;
    }
}

bool IsBrowser(const ServerClient& client) {
    return client.kindBits.Has(ConnectionKind::kWeb);
}

/// Native programs and browsers draw the map; telnet terminals and the like do not.
bool DrawsMap(const ServerClient& client) {
    return client.IsLoggedIn() && (client.IsNative() || IsBrowser(client));
}

bool SeesAtom(ServerClient& client, Value atom) {
    return IsBrowser(client) ? BrowserSeesAtom(client, atom) : NativeSeesAtom(client, atom);
}

}  // namespace

void SendAnimation(ServerClient& client, Value target, AnimationStep* first, bool appended,
                   const AnimationStep* current) {
    const std::optional<AnimationSteps::Target> kind = TargetOf(target);
    if (!kind || !Exists(target)) return;
    const uint32_t version = client.clientVersion;
    if (appended && first && first->flags.Has(kParallel) && version < to_client::kParallelStepsSince) return;
    // A slice goes only to clients that know of them; the others get the steps behind it as they stand.
    if (first && first->flags.Has(kSlice) && version < to_client::kAnimationSlicesSince) {
        first = first->next.get();
        appended = false;
    }
    if (first && !appended && client.clientBuild < to_client::kGroupedStepsBuild) first = LastOf(first);

    const Movable* movable = GetMovable(target);
    AnimationSteps message{
        .peer = PeerOf(client),
        .target = *kind,
        .id = target.datum,
        .serial = movable ? movable->serial : uint16_t{0},
        .start = first ? first->startTime - world.time : 0,
        .group = first ? first->serial : uint16_t{0},
        .replaces = !appended,
    };
    for (AnimationStep* step = first; step; step = step->next.get()) {
        if (step->flags.Has(kParallel) && version < to_client::kParallelStepsSince) return;
        MakeAppearanceKnown(client, step->startAppearance);
        MakeAppearanceKnown(client, step->endAppearance);
        message.steps.push_back({
            .from = step->startAppearance,
            .to = step->endAppearance,
            .duration = step->duration,
            .loops = static_cast<uint32_t>(step->loop),
            .easing = step->easing,
            .flags = WireFlags(*step, client, current),
            .delay = step->startTime - world.time,
            .group = step->serial,
            .parallelStart = step->sliceDelay,
        });
    }
    SendMapMessage(client, std::move(message));
}

void AddPendingAnimation(ClientMapState& state, Value target) {
    if (std::ranges::find(state.pendingAnimations, target) == state.pendingAnimations.end())
        state.pendingAnimations.push_back(target);
}

bool SendPendingAnimations(ServerClient& client) {
    std::vector<Value> pending = std::exchange(client.map.pendingAnimations, {});
    if (client.clientVersion < to_client::kAnimationsSince) return true;
    if (!IsBrowser(client)) {
        for (size_t index = pending.size(); index-- > 0;) {
            const Value target = pending[index];
            if (Exists(target)) SendAnimation(client, target, GetAtomAnimation(target), false);
        }
        return true;
    }
    // A browser is sent each message at once, and sending can drop it.
    const ClientTicket ticket(client);
    for (size_t index = pending.size(); index-- > 0;) {
        const Value target = pending[index];
        ServerClient* found = ticket.Find();
        if (!found) return false;
        if (Exists(target)) SendWebAnimation(*found, target, GetAtomAnimation(target), true);
    }
    return ticket.Find() != nullptr;
}

void NoteAnimationChanged(Value target, AnimationStep* extendedGroup, bool appended) {
    if (target.Is(ValueTag::kImage)) {
        if (extendedGroup) extendedGroup->flags.Set(kSentForImage);
        AnimationStep* first = GetAtomAnimation(target);
        // An appended step goes alone, to join the chain that the client has.
        AnimationStep* sent = appended && first ? LastOf(first) : first;
        ForEachClient([&](ServerClient& client) {
            if (!DrawsMap(client) || !client.images.Contains(target)) return;
            if (IsBrowser(client)) {
                SendWebAnimation(client, target, sent, !(appended && sent));
            } else {
                SendAnimation(client, target, sent, appended && sent, extendedGroup);
            }
        });
        return;
    }
    ForEachClient([&](ServerClient& client) {
        if (!DrawsMap(client) || !SeesAtom(client, target)) return;
        if (target.Is(ValueTag::kClient)) {
            // The view has stopped animating, and is to be drawn afresh.
            if (!GetAtomAnimation(target)) client.updateFlags.Set(ClientUpdate::kViewBox);
        } else if (!IsBrowser(client)) {
            // A browser asks for an atom's vars itself.
            AddPendingReference(client.map, {target.tag, target.datum});
        }
        AddPendingAnimation(client.map, target);
    });
}

}  // namespace orvak::server
