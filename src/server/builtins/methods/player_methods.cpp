// What a client and its mob do unless the world overrides it.

#include "server/builtins/lists/special_lists.h"
#include "server/builtins/method_table.h"
#include "server/builtins/movement/steps.h"
#include "server/builtins/movement/walkers.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/debug_pages.h"
#include "server/players/commands/topics.h"
#include "server/players/logins/login.h"
#include "server/players/logins/mob_binding.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/output.h"
#include "server/players/view/client_view.h"
#include "server/players/view/stat_panels.h"
#include "server/procs/proc_calls.h"

namespace orvak::server {
namespace {

ServerClient* ClientOf(Value player) {
    return GetClientOfValue(ClientOfTarget(player));
}

/// On the first turf that is not dense and lets it in.
void PlaceOnMap(const RootedValue& mob) {
    // Asked again before each turf, because an attempted move may have changed where the mob is.
    // The tag is tested first, so that the datum is read as a mob just when it is one. A mob that
    // already has a location is not moved.
    const auto isNowhere = [&] { return mob->Is(ValueTag::kMob) && ValueIsFalse(GetMob(mob->datum)->loc); };
    for (TurfId turf = 0; turf < world.map.extent.TurfCount() && isNowhere(); ++turf) {
        const PooledAppearance* look = GetValueAppearance(MakeTurfValue(turf));
        const bool isOpen = look && !look->flags.Has(AppearanceFlag::kDense);
        // A refused move goes on to the next turf. If none lets the mob in, it stays without a
        // location.
        if (isOpen && CallMoveWithLoc(mob.Get(), mob.Get(), MakeTurfValue(turf))) return;
    }
}

OwnedValue Login(MethodCall& call) {
    // The mob is held for the whole method, because it is used again after PlaceOnMap.
    const RootedValue mob(call.Src());
    if (ClientOf(mob.Get())) PlaceOnMap(mob);
    // The client is looked up afresh instead of being kept from the test above, since placing the
    // mob may have changed who is connected to it.
    if (ServerClient* client = ClientOf(mob.Get())) SetClientStatObject(*client, mob.Get());
    return NumberResult(1);
}

OwnedValue Logout(MethodCall& call) {
    if (ServerClient* client = ClientOf(call.Src())) {
        // The index is copied before the unlinking, so the goodbye does not need the client record
        // afterwards.
        const ClientId index = client->index;
        const RootedValue mob(UnlinkClientMob(*client));
        SendGoodbye(index, GoodbyeReason::kClosed);
    }
    return {};
}

OwnedValue ClientNew(MethodCall& call) {
    return ClientNewDefault(call.Src().datum, call.String(0), call.Callback());
}

OwnedValue ClientStat(MethodCall& call) {
    const ServerClient* client = GetClientOfValue(call.Src());
    const Value object = client ? client->stats.object.Get() : kNullValue;
    // The player chooses the object, and may have chosen anything.
    if (!CanHaveProcs(object) || object.Is(ValueTag::kClient)) return {};
    // The callback is handed over to the called proc, which takes the place of this one in
    // answering.
    return OwnedValue::Adopt(CallProcByName(
        {.usr = call.Usr(), .flags = CallFlag::kProcs, .callback = call.TakeCallback()}, FixedName::kStat, object));
}

/// Passes the topic on to the object that its link named.
OwnedValue Topic(MethodCall& call) {
    // Argument 2 is the object that the link named. Without one, the text is looked at just for
    // the "debug=" prefix.
    if (ValueIsFalse(call[2])) {
        const std::string_view href = call[0].IsString() ? StringText(call[0].datum) : "";
        if (href.starts_with("debug=")) HandleDebugTopic(call.Usr(), href);
        return {};
    }
    if (IsValueIn(MakeStringValue(FixedName::kDebug), call[1])) {
        HandleDebugLink(call.Usr(), call[2]);
        return {};
    }
    // A fourth argument that is not null replaces the first as the text passed on. The object
    // itself is left out of the arguments because it is the receiver.
    const Value arguments[] = {call[3].IsNull() ? call[0] : call[3], call[1]};
    return OwnedValue::Adopt(CallProcByName(call.Usr(), CallFlag::kProcs, FixedName::kTopic, call[2], arguments));
}

OwnedValue ClientMove(MethodCall& call) {
    const ServerClient* client = GetClientOfValue(call.Src());
    // A client without a mob has nothing to move, and the step gives null.
    if (!client || !client->GetMobRecord()) return {};
    const RootedValue mob(client->mob);
    // A walk under way is ended before the step, or it would go on moving the mob after the
    // player's own move.
    StopWalking(mob.Get());
    return MoveInDirection(mob.Get(), mob.Get(), call[0], static_cast<uint8_t>(FloatToInt8Clamped(call.Number(1))), 0);
}

OwnedValue ClientCenter(MethodCall& call) {
    StopWalking(call.Usr());
    return {};
}

OwnedValue SetViewSize(MethodCall& call) {
    ServerClient* client = GetClientOfValue(call.Src());
    if (client) SetClientViewSize(*client, call.Int(0), call.Int(1));
    // Gives 1 when there was a client to change and 0 otherwise.
    return NumberResult(client != nullptr);
}

constexpr BuiltinMethod kMethods[] = {
    {FixedName::kLogin, Receiver::kMob, Login},
    {FixedName::kLogout, Receiver::kMob, Logout},
    {FixedName::kTopic, kAnyReceiver, Topic},
    {FixedName::kImport, Receiver::kWorld, [](MethodCall& call) { return ImportTopicFile(call.Flags()); }},

    {FixedName::kNew, Receiver::kClient, ClientNew},
    {FixedName::kStat, Receiver::kClient, ClientStat},
    {FixedName::kCommand, Receiver::kClient, ReturnNull},
    {FixedName::kAllowUpload, Receiver::kClient, ReturnTrue},
    {FixedName::kMove, Receiver::kClient, ClientMove, Takes::kArgumentList},
    {FixedName::kCenter, Receiver::kClient, ClientCenter, Takes::kArgumentList},
    {FixedName::kIconPath, Receiver::kClient, SetViewSize},
};

}  // namespace

MethodRows PlayerMethods() {
    return kMethods;
}

}  // namespace orvak::server
