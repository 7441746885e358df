/*
 * Sends clients the encoded definitions of appearances and verbs. `SendAppearance` marks the
 * appearance as known to the client, takes the encoded message from a cache in the world's
 * extensions, sends what the appearance names through `SendReferencedDefinitions`, which calls
 * back into `SendAppearance`, and sends the message last. The cache holds one entry for an
 * appearance, client version and build, and makes it anew when the appearance or the world's sizes
 * no longer match. A send may end the client, so the code finds it again through a `ClientTicket`
 * before going on.
 */
#include "server/players/output/appearance_definitions.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "net/protocol/appearance_message.h"
#include "net/protocol/to_client.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "server/model/world/world_extension.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_lookup.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::server {
namespace {

using to_client::AppearanceDefinition;
using to_client::AppearancePointer;

/// What a definition names, in the order in which the client is to hear of it.
struct References {
    std::vector<ProcId> verbs;  ///< Each name once.
    std::vector<AppearanceId> overlays;
    std::vector<AppearanceId> underlays;
};

// Keeps the first verb of each name and leaves out ids without a record. If 5 and 9 share a name,
// in that order, only 5 is listed.
std::vector<ProcId> ListedVerbs(IdArrayId verbs) {
    std::vector<ProcId> listed;
    std::vector<StringId> names;
    for (const ProcId id : IdArrayItems(verbs)) {
        const Proc* verb = GetProcRecord(id);
        if (!verb || std::ranges::count(names, verb->name) > 0) continue;
        names.push_back(verb->name);
        listed.push_back(id);
    }
    return listed;
}

std::vector<AppearanceId> SortedByLayer(IdArrayId array) {
    const std::span<const uint32_t> items = IdArrayItems(array);
    std::vector<AppearanceId> sorted(items.begin(), items.end());
    SortIdsByLayer(sorted);
    return sorted;
}

std::optional<References> CollectReferences(const Appearance& appearance) {
    try {
        return References{ListedVerbs(appearance.verbs), SortedByLayer(appearance.overlays),
                          SortedByLayer(appearance.underlays)};
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return std::nullopt;
    }
}

/// False when the client went away meanwhile.
bool SendReferencedDefinitions(ClientId index, const Appearance& appearance, const References& references) {
    // There must be a client at `index`, as the ticket is made from it unchecked. The ticket is
    // then asked after each step, since a nested send can end the client, and a pointer kept from
    // before would dangle.
    const ClientTicket ticket(*GetServerClient(index));
    for (const AppearanceId pointer : appearance.pointerAppearances) {
        if (pointer != kNoId) SendAppearance(index, pointer);
        if (!ticket.Find()) return false;
    }
    for (const ProcId verb : references.verbs) {
        ServerClient* client = ticket.Find();
        if (!client) return false;
        if (!client->knownVerbs.contains(verb)) SendVerbDefinition(*client, verb);
    }
    for (const auto* list : {&references.overlays, &references.underlays}) {
        for (const AppearanceId layer : *list) {
            if (layer != kNoId) SendAppearance(index, layer);
            if (!ticket.Find()) return false;
        }
    }
    return ticket.Find() != nullptr;
}

// A pointer with an appearance goes as that. A number is cut to a byte, so 3.7 gives 3, 300 gives
// 255 and -1 gives 0, and anything else is 0. The range is limited before the cast, as casting a
// float outside a byte's range is undefined.
AppearancePointer PointerEntry(Value pointer, AppearanceId appearance) {
    if (appearance != kNoId) return {AppearancePointer::kAppearance, appearance};
    const float number = pointer.IsNumber() ? pointer.AsNumber() : 0;
    return {static_cast<uint8_t>(number > 0 ? std::min(number, float{UINT8_MAX}) : 0)};
}

/// A filter that is gone stays in the list as a filter of no kind.
std::vector<FilterBase> FiltersOf(IdArrayId filters) {
    std::vector<FilterBase> list;
    for (const uint32_t id : IdArrayItems(filters)) {
        const PooledFilter* filter = world.filters.Find(id);
        list.push_back(filter ? FilterBase(*filter) : FilterBase());
    }
    return list;
}

uint16_t OrDefault(uint16_t size, int worldDefault) {
    return size != 0 ? size : static_cast<uint16_t>(worldDefault);
}

// `references` is taken by value so that its lists can be moved out. Only the overlays and
// underlays are moved, which leaves the verbs to be read further down.
AppearanceDefinition DefinitionOf(FilterRecordFormat peer, AppearanceId id, const Appearance& appearance,
                                  References references) {
    AppearanceDefinition definition{
        .peer = peer,
        .id = id,
        .name = StringText(appearance.name),
        .suffix = StringText(appearance.suffix),
        .icon = appearance.icon,
        .iconState = StringText(appearance.iconState),
        .text = StringText(appearance.text),
        .maptext = StringText(appearance.maptext),
        .maptextWidth = OrDefault(appearance.maptextBox.size.w, world.tile.iconWidth),
        .maptextHeight = OrDefault(appearance.maptextBox.size.h, world.tile.tileHeight),
        .maptextX = appearance.maptextBox.pos.x,
        .maptextY = appearance.maptextBox.pos.y,
        .dir = appearance.dir,
        .flags = appearance.flags.Bits(),
        .overlays = std::move(references.overlays),
        .underlays = std::move(references.underlays),
        // The client takes every negative layer for the one that follows what the appearance is drawn on.
        .layer = appearance.layer < 0 ? -1.0f : appearance.layer,
        .screenLoc = StringText(appearance.screenLoc),
        .infraLuminosity = static_cast<uint8_t>(appearance.infraLuminosity),
        .luminosity = static_cast<uint8_t>(appearance.luminosity),
        .invisibility = static_cast<uint8_t>(appearance.invisibility),
        .pixelX = appearance.pixelOffsets.x,
        .pixelY = appearance.pixelOffsets.y,
        .pixelW = appearance.pixelOffsets.w,
        .pixelZ = appearance.pixelOffsets.z,
        .glideSize = appearance.glideSize,
        .color = ColorTou4c(appearance.color),
        .blendMode = appearance.blendMode,
        .plane = appearance.plane,
        .renderSource = StringText(appearance.renderSource),
        .renderTarget = StringText(appearance.renderTarget),
        .visFlags = appearance.visFlags,
    };
    for (size_t pointer = 0; pointer < kMousePointerCount; ++pointer) {
        definition.pointers[pointer] =
            PointerEntry(appearance.pointers[pointer], appearance.pointerAppearances[pointer]);
    }
    for (const ProcId verb : references.verbs) definition.verbs.push_back({verb});
    if (appearance.HasTransform()) definition.transform = appearance.transform.ToFloats();
    if (appearance.colorMatrix) definition.colorMatrix = *appearance.colorMatrix;
    if (appearance.filters != kNoId) definition.filters = FiltersOf(appearance.filters);
    return definition;
}

/// A definition as it was encoded for clients of one version and build, with what it names.
struct CachedDefinition {
    // An entry made for another appearance that once had the same id fails on this. A new entry is
    // all zeroes, so it does not match in a world whose sizes are set.
    uint64_t birth = 0;
    int iconWidth = 0;  ///< The world's sizes, which stand in for a maptext box of no size.
    int tileHeight = 0;
    References references;
    Message message;

    bool IsFor(const PooledAppearance& appearance) const {
        return birth == appearance.birth && iconWidth == world.tile.iconWidth && tileHeight == world.tile.tileHeight;
    }
};

/// The definitions that have gone out, so that a crowd that meets an appearance has it encoded once.
class DefinitionCache final : public WorldExtension {
public:
    /// Null when the references cannot be gathered.
    const CachedDefinition* Get(AppearanceId id, const PooledAppearance& appearance, FilterRecordFormat peer) {
        // The id fills the upper 32 bits, the version the next 16 and the build the last 16. Id 2
        // for version 515, build 1600 gives 0x202030640, and `DropStale` gets the id back by
        // shifting.
        const uint64_t key = uint64_t{id} << 32 | (peer.version & 0xFFFF) << 16 | (peer.build & 0xFFFF);
        CachedDefinition& entry = entries[key];
        if (entry.IsFor(appearance)) return &entry;
        std::optional<References> references = CollectReferences(appearance);
        if (!references) {
            entries.erase(key);
            return nullptr;
        }
        // A braced list is evaluated from left to right, so the references are copied into the
        // entry before the next item moves them into the definition. Swapping the two would store
        // emptied lists.
        entry = {appearance.birth, world.tile.iconWidth, world.tile.tileHeight, *references,
                 EncodeMessage(DefinitionOf(peer, id, appearance, std::move(*references)), WorldWireFormat())};
        // With 5000 live appearances the stale entries are looked for once there are more than
        // 11024. The entry just made matches its appearance and survives this, so the lookup after
        // it finds it.
        if (entries.size() > 2 * size_t{world.appearances.LiveCount()} + kSpareEntries) DropStale();
        return &entries[key];
    }

    void DropStale() {
        std::erase_if(entries, [](const auto& item) {
            const PooledAppearance* appearance = GetAppearance(static_cast<AppearanceId>(item.first >> 32));
            return !appearance || !item.second.IsFor(*appearance);
        });
    }

private:
    /// Entries beyond those of live appearances that may be kept before the stale ones are looked for.
    static constexpr size_t kSpareEntries = 1024;

    // A map of nodes is needed here: the pointer that `Get` returns stays in use while nested
    // calls add entries, and a rehash does not move them.
    std::unordered_map<uint64_t, CachedDefinition> entries;
};

}  // namespace

void DropStaleDefinitions() {
    world.extensions.Get<DefinitionCache>().DropStale();
}

// The appearance enters the client's set before its references go out, so one that leads back to
// itself finds itself known and the nesting ends. `force` does not reach the references, which go
// out only if the client lacks them; passed on, it would undo this.
void SendAppearance(ClientId index, AppearanceId id, bool force) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    const PooledAppearance* appearance = GetAppearance(id);
    if (!appearance) return SendToClient(*client, to_client::AppearanceGone{id});
    // The client's set holds a reference, which keeps the record while its parts go out.
    if (!client->knownAppearances.Add(MakeAppearanceValue(id)) && !force) return;

    const ClientTicket ticket(*client);
    // An entry stays in place while the definitions that it names are added, and the client's reference keeps it
    // fresh.
    const CachedDefinition* definition =
        world.extensions.Get<DefinitionCache>().Get(id, *appearance, {client->clientVersion, client->clientBuild});
    if (!definition || !SendReferencedDefinitions(index, *appearance, definition->references)) return;
    SendToClient(*ticket.Find(), definition->message);
}

void ForgetAppearance(ServerClient& client, AppearanceId id) {
    client.knownAppearances.Remove(MakeAppearanceValue(id));
}

// Swaps neighbours until a pass changes nothing. Layers 3, 1, 2 become 1, 3, 2 in the first pass
// and 1, 2, 3 in the second, and the third ends it. Equal layers are not swapped, which keeps the
// sort stable. An id without an appearance is in order with everything beside it, a rule that
// breaks the ordering `std::sort` demands.
void SortIdsByLayer(std::span<uint32_t> ids) {
    const auto outOfOrder = [](AppearanceId earlier, AppearanceId later) {
        const PooledAppearance* first = GetAppearance(earlier);
        const PooledAppearance* second = GetAppearance(later);
        return first && second && first->layer > second->layer;
    };
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t index = ids.size(); index-- > 1;) {
            if (!outOfOrder(ids[index - 1], ids[index])) continue;
            std::swap(ids[index - 1], ids[index]);
            swapped = true;
        }
    }
}

void SendVerbDefinition(ServerClient& client, ProcId id) {
    to_client::VerbDefinition definition{.verb = id};
    if (const Proc* verb = GetProcRecord(id)) {
        definition = {id,
                      true,
                      StringText(verb->name),
                      StringText(verb->desc),
                      StringText(verb->category),
                      verb->range,
                      verb->srcKind,
                      verb->flags,
                      verb->invisibility};
        const std::span<const uint32_t> words = IdArrayItems(verb->arguments);
        for (size_t index = 0; index < CountProcArguments(words, WorldVersion()); ++index) {
            const ProcArgument argument = DecodeProcArgument(words, index, WorldVersion());
            definition.arguments.push_back({argument.types, argument.range, argument.source});
        }
        // Only a verb with a record becomes known, so an id reported as absent is sent again when
        // it is next named.
        client.knownVerbs.insert(id);
    }
    SendToClient(client, std::move(definition));
}

}  // namespace orvak::server
