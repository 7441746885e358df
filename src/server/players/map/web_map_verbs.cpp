// The verbs that what a browser sees offers: message 210.

#include "server/players/map/web_map_parts.h"

#include "server/model/appearances/appearance_pool.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"

namespace orvak::server::web_map {
namespace {

using enum WebObjChange;

// An entry is a verb's id and one of these. After `kGone` the entry ends, while `kDescribed` is
// followed by texts, flags and arguments, so a reader needs this byte to find where the next entry
// starts.
enum class VerbState : uint8_t { kGone = 0, kKnown = 1, kDescribed = 2 };
constexpr uint8_t kVerbList = 0;

}  // namespace

/// Message 210 of the verbs that the appearances shown offer, when they may have changed.
bool RefreshWebVerbs(ServerClient& client) {
    WebClientState& state = StateOf(client);
    // The exchange stores the appearance of now and yields the one of the last call, so a client
    // that has changed its appearance is looked at even when nothing else asked for a refresh.
    if (std::exchange(state.verbsOfClientAppearance, client.appearance) != client.appearance)
        state.refreshesVerbs = true;
    if (!state.refreshesVerbs) return true;
    state.refreshesVerbs = false;
    std::set<ProcId> offered;
    const auto offer = [&offered](const OwnedValue& appearance) {
        const PooledAppearance* look = GetAppearance(IdIfType(appearance.Get(), ValueTag::kAppearance));
        if (!look) return;
        for (const uint32_t proc : IdArrayItems(look->verbs)) offered.insert(proc);
    };
    for (const WebMapObjs* records : {&state.objects, &state.areas}) {
        for (const WebMapObj& record : *records) offer(record.appearance);
    }
    for (const WebScreenObj& record : state.screens) offer(record.appearance);
    const auto offerLook = [&offered](AppearanceId id) {
        if (const PooledAppearance* look = GetAppearance(id)) {
            for (const uint32_t proc : IdArrayItems(look->verbs)) offered.insert(proc);
        }
    };
    if (const Mob* mob = client.GetMobRecord()) offerLook(mob->appearance);
    // The verbs of the client itself, which `client.verbs` gives it.
    offerLook(client.appearance);

    NetMsg message(MessageType::kWebVerbMenu);
    message.PutByte(kVerbList);
    message.PutShort(0);
    uint16_t count = 0;
    // The verbs taken away come first, and are erased from `sentVerbs` only after this loop, which
    // needs them there to find them.
    for (const ProcId proc : state.sentVerbs) {
        if (offered.contains(proc)) continue;
        message.PutCompactLong(proc);
        message.PutByte(ToUnderlying(VerbState::kGone));
        ++count;
    }
    std::erase_if(state.sentVerbs, [&](ProcId proc) { return !offered.contains(proc); });
    for (const ProcId id : offered) {
        // The insertion succeeds only for a verb that has not gone out, which leaves known verbs
        // out of the message. If {4, 7} were sent and {7, 9} are offered, 4 goes as gone, 7 is
        // skipped and 9 is new.
        if (!state.sentVerbs.insert(id).second || count == UINT16_MAX) continue;
        const Proc* proc = GetProcRecord(id);
        const std::string_view name = proc ? StringText(proc->name) : std::string_view();
        message.PutCompactLong(id);
        ++count;
        // A verb that is not to be listed still takes an entry and stays in `sentVerbs`, so it is
        // not sent again while it is offered.
        if (!proc || proc->flags.Has(ProcFlag::kHidden) || name.starts_with('.')) {
            message.PutByte(ToUnderlying(VerbState::kGone));
            continue;
        }
        message.PutByte(ToUnderlying(VerbState::kDescribed));
        message.PutLongString(name);
        message.PutLongString(StringText(proc->desc));
        message.PutLongString(StringText(proc->category));
        message.PutShort(static_cast<uint16_t>(proc->flags.Bits()));
        const std::span<const uint32_t> words = IdArrayItems(proc->arguments);
        const size_t arguments = std::min<size_t>(CountProcArguments(words, WorldVersion()), UINT8_MAX);
        message.PutByte(static_cast<uint8_t>(arguments));
        for (size_t index = 0; index < arguments; ++index) {
            const ProcArgument argument = DecodeProcArgument(words, index, WorldVersion());
            message.PutLong(argument.types.Bits());
            message.PutByte(static_cast<uint8_t>(argument.source));
            message.PutByte(argument.range);
        }
    }
    if (count == 0) return true;
    // The count was not known at the start, so it now overwrites the zero put after the first
    // byte.
    std::memcpy(message.MutableBody().data() + 1, &count, sizeof count);
    // Sending may end the client, so the index is kept to look it up afterwards.
    const ClientId index = client.index;
    SendToClient(client, message.View());
    return GetServerClient(index) != nullptr;
}

}  // namespace orvak::server::web_map
