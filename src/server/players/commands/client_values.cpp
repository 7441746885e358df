/*
 * Turns the references a client sends into values, and decides whether that client may name or use
 * them. `ValueFromClientRef` decodes a code and vets where it could have come from;
 * `CanUseVerbSource` and `CanUseArgument` then ask whether the player may act on the result,
 * mostly through `IsWithinReach`, which passes nearness on to `IsNearby`. The list
 * `client.heldValues` links the two directions: `HoldClientValue` enters what the client may name
 * back, the vetting reads it, and `ExpireHeldValues` clears out old entries. What cannot be
 * decoded or vetted comes out as null.
 */
#include "server/players/commands/client_values.h"

#include <algorithm>
#include <cstdlib>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/values/value_array.h"
#include "server/model/world/turfs.h"
#include "server/players/builtin_services.h"
#include "server/players/clients/client_table.h"
#include "server/players/sight/view_queries.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

// All the id bits below the tag byte: with the tag in the top byte of 32 bits, this is 0xFFFFFF.
constexpr uint32_t kPackedIdMask = (1 << ObjectCode::kTagShift) - 1;
constexpr uint32_t kHoldMilliseconds = 100'000;
/// Up to this level an atom is only not drawn, and can still be named.
constexpr int kHighestNameableInvisibility = 100;

// Kinds whose code carries the whole id, with no tag packed in. The table is read both ways, by
// tag when encoding and by kind when decoding, so each kind and each tag may stand in it once.
constexpr std::pair<ObjectCodeKind, ValueTag> kPlainCodes[] = {
    {ObjectCodeKind::kObj, ValueTag::kObj},           {ObjectCodeKind::kMob, ValueTag::kMob},
    {ObjectCodeKind::kArea, ValueTag::kArea},         {ObjectCodeKind::kTurf, ValueTag::kTurf},
    {ObjectCodeKind::kResource, ValueTag::kResource}, {ObjectCodeKind::kString, ValueTag::kString},
    {ObjectCodeKind::kNumber, ValueTag::kNumber},
};

// Only translates. Apart from the kinds handled last, nothing here checks that the value exists or
// that the client may name it; `ValueFromClientRef` does that with the result.
Value DecodeObjectCode(const ServerClient& client, ObjectCode code) {
    for (const auto& [kind, tag] : kPlainCodes) {
        if (kind == code.kind) return {tag, code.id};
    }
    if (code.kind == ObjectCodeKind::kOwnClient) return client.AsValue();
    if (code.kind == ObjectCodeKind::kPackedValue) {
        return {TagFromByte(static_cast<uint8_t>(code.id >> ObjectCode::kTagShift)), code.id & kPackedIdMask};
    }
    // A point code has no room for a level, so the map level is that of the player's eye. The id
    // holds x in its low 16 bits and y in its high 16: 0x0005000A is x 10, y 5. With the eye off
    // the map there is no level, and the answer is null.
    const std::optional<TurfPoint> eye = TurfValueToXYZ(GetValueTurf(client.view.eye.Get()));
    if (code.kind != ObjectCodeKind::kTurfAtPoint || !eye) return kNullValue;
    return GetTurfAt({static_cast<int>(code.id & 0xFFFF), static_cast<int>(code.id >> 16), eye->z});
}

// The three ways in which a value counts as named to the client: it is one of its images, it is
// still held for it, or it is in the list that the current question offers.
bool WasGivenTo(const ServerClient& client, Value value, Value candidates) {
    const auto isValue = [value](Value other) { return other == value; };
    const auto holdsValue = [value](const auto& held) { return held.value.Get() == value; };
    return client.images.Contains(value) || std::ranges::any_of(client.heldValues, holdsValue) ||
           FindInList(candidates, {}, isValue).has_value();
}

// Whatever is neither an obj nor a mob, areas included, goes by the sight flag for turfs.
bool SeesThroughWalls(const Mob& viewer, Value atom) {
    if (atom.Is(ValueTag::kObj)) return viewer.sight.Has(SightFlag::kSeeObjs);
    return viewer.sight.Has(atom.Is(ValueTag::kMob) ? SightFlag::kSeeMobs : SightFlag::kSeeTurfs);
}

/// Where a turf, or a movable standing on one, lies on the map.
std::optional<TurfPoint> PlaceOnMap(Value atom) {
    if (atom.Is(ValueTag::kTurf)) return TurfValueToXYZ(atom);
    const Movable* movable = IsMovableTag(atom.tag) ? GetMovable(atom) : nullptr;
    return movable && movable->IsOnTurf() ? TurfValueToXYZ(movable->loc) : std::nullopt;
}

/// A browser's player reaches what lies in the box of tiles about the centre, whatever its map shows.
bool IsInWebBox(Value centre, Value atom, bool leavesOutCenter, std::optional<ViewSize> size) {
    const Movable* movable = IsMovableTag(atom.tag) ? GetMovable(atom) : nullptr;
    // The centre and whatever lies directly inside it stand or fall together: the `o` sources
    // leave both out, the others take both in.
    if (atom == centre || (movable && movable->loc == centre)) return !leavesOutCenter;
    const Movable* body = GetMovable(centre);
    // What the centre stands in or on is reachable even for the sources that leave out the centre.
    if (body && !body->loc.IsNull() && atom == body->loc) return true;
    const std::optional<TurfPoint> from = PlaceOnMap(centre);
    // An area has no single place, so it counts only when the centre's own turf belongs to it.
    if (atom.Is(ValueTag::kArea)) return from && GetAreaIdOf(GetTurfAt(*from)) == atom.datum;
    const std::optional<TurfPoint> to = PlaceOnMap(atom);
    if (!from || !to || from->z != to->z) return false;
    const ViewSize box = size.value_or(ViewSize{world.settings.view.width, world.settings.view.height});
    // Half the box, rounded down, is the reach on either side: a width of 15 allows 7 tiles to the
    // left and 7 to the right.
    return std::abs(to->x - from->x) <= box.width / 2 && std::abs(to->y - from->y) <= box.height / 2;
}

// Settles first whether line of sight matters, then the box and its centre, and last has the
// matching collector list what lies there and looks for the atom in that list.
bool IsNearby(const ServerClient& client, const Mob& mob, Value atom, SourceKind source, uint8_t range) {
    const bool leavesOutCenter = source == SourceKind::kOview || source == SourceKind::kOrange;
    const bool seesSelf = atom == mob.self && mob.sight.Has(SightFlag::kSeeSelf);
    bool needsSight = (source == SourceKind::kView || source == SourceKind::kOview) && !seesSelf;
    // Blindness is tested before the flags for seeing through walls, so those do not help a blind
    // mob. A mob that sees itself has already been let off needing sight and can still reach
    // itself.
    if (needsSight && mob.sight.Has(SightFlag::kBlind)) return false;
    needsSight = needsSight && !SeesThroughWalls(mob, atom);

    // A range counts tiles on each side of the centre: range 1 gives a box of 3 by 3, range 5 one
    // of 11 by 11. Two special ranges leave the size unset instead, which `IsInWebBox` takes as
    // the world's view size.
    std::optional<ViewSize> size = ViewSize{2 * range + 1, 2 * range + 1};
    if (range == kRangeOfWorldView || range == kRangeOfUsr) size.reset();
    // From the eye the reach is the player's own view, which `client.view` may make wider or narrower than the
    // world's: what the player is shown is what it can reach, neither more nor less.
    if (range == kRangeOfClientView) size = ViewSize{client.view.width, client.view.height};

    const Value centre = range == kRangeOfClientView ? client.view.eye.Get() : mob.self;
    if (client.kindBits.Has(ConnectionKind::kWeb)) {
        const bool isInBox = IsInWebBox(centre, atom, leavesOutCenter, size);
        const bool boxDecides = source == SourceKind::kRange || source == SourceKind::kOrange;
        // For a web client the box can refuse any source, but it can accept only those that ignore
        // sight. The view sources must still pass the collector below.
        if (!isInBox || boxDecides) return isInBox;
    }

    // Where sight is not needed, a view source is gathered like a range one, so walls no longer
    // count.
    ViewCollector* const collect =
        needsSight ? (leavesOutCenter ? CollectOView : CollectView) : (leavesOutCenter ? CollectORange : CollectRange);
    std::vector<Value> found;
    collect(centre, size, TypeBitOfTag(atom.tag), found);
    return std::ranges::count(found, atom) > 0;
}

bool IsWithinReach(const ServerClient& client, Value value, SourceKind source, uint8_t range) {
    const Mob* mob = client.GetMobRecord();
    // Comes before all the sources, so even one that accepts everything refuses an atom hidden
    // from the player, and a player without a mob reaches nothing.
    if (!mob || IsHiddenFrom(mob, value)) return false;
    const Movable* movable = IsMovableTag(value.tag) ? GetMovable(value) : nullptr;
    switch (source) {
        case SourceKind::kView:
        case SourceKind::kOview:
        case SourceKind::kRange:
        case SourceKind::kOrange: return IsAtomTag(value.tag) && IsNearby(client, *mob, value, source, range);
        case SourceKind::kUsrLoc:
            // Without this, a mob that is nowhere would share its null location with every other
            // movable that is nowhere.
            if (mob->loc.IsNull()) return false;
            // The special range means the location itself; any other means the things that share
            // it.
            return range == kRangeOfUsr ? value == mob->loc : movable && movable->loc == mob->loc;
        case SourceKind::kUsrGroup: return std::ranges::count(mob->group, IdIfType(value, ValueTag::kMob)) > 0;
        case SourceKind::kUsrContents: return movable && movable->loc == mob->self;
        case SourceKind::kUsrClientScreen: return client.screen.Contains(value);
        // These sources set no limit of place. An argument declared without a source passes here,
        // too.
        case SourceKind::kNone:
        case SourceKind::kWorld:
        case SourceKind::kUsrClient: return true;
        default: return false;
    }
}

}  // namespace

// A type path gets the same bit as its instances, and a client counts as a mob. Tags that fit none
// of the cases give an empty set.
InputTypes TypeBitOfTag(ValueTag tag) {
    using enum ValueTag;
    switch (tag) {
        case kTurf:
        case kTurfType: return InputType::kTurf;
        case kObj:
        case kObjType: return InputType::kObj;
        case kMob:
        case kMobType:
        case kClient: return InputType::kMob;
        case kArea:
        case kAreaType: return InputType::kArea;
        case kString: return kTextInputTypes;
        case kResource: return kFileInputTypes;
        case kNumber: return InputType::kNum;
        default: return {};
    }
}

// A tag byte of 2 with id 5 packs to 0x02000005. Id bits above the low 24 are cut off.
uint32_t PackValue(Value value) {
    return uint32_t{TagToByte(value.tag)} << ObjectCode::kTagShift | (value.datum & kPackedIdMask);
}

// A client is sent as a packed value, not as `kOwnClient`, so it has to be held for the player if
// the player is to name it back. Null gives the default code.
ObjectCode EncodeObjectCode(Value value) {
    if (ValueBaseKind(value.tag) == ValueTag::kNull) return {};
    for (const auto& [kind, tag] : kPlainCodes) {
        if (tag == value.tag) return {kind, value.datum};
    }
    if (value.datum > kPackedIdMask) {
        InternalBugPrinter("Ref_comid overflow: %hu,%u\n", uint16_t{TagToByte(value.tag)}, value.datum);
    }
    return {ObjectCodeKind::kPackedValue, PackValue(value)};
}

Value ValueFromClientRef(const ServerClient& client, ObjectCode code, Value candidates) {
    const Value value = DecodeObjectCode(client, code);
    // The other kinds need only exist, because place and visibility are checked when the value is
    // used.
    const bool canBeForged = code.kind == ObjectCodeKind::kString || code.kind == ObjectCodeKind::kPackedValue;
    const bool isValid = canBeForged ? WasGivenTo(client, value, candidates) : ValueRefExists(value);
    if (const InCache<CacheEntry> file = world.resources->GetEntryAndCache(IdIfType(value, ValueTag::kResource))) {
        file.cache->TouchByCrc(file->crc, false);
    }
    // A deleted value can still sit in a held entry or a candidate list, so it is turned to null
    // even when the client was given it.
    return isValid && !value.Is(ValueTag::kDeleted) ? value : kNullValue;
}

// Holds each value once. Holding it again only restarts its time, which keeps the list short when
// the same thing is sent over and over.
void HoldClientValue(ServerClient& client, Value value) {
    if (value.IsNull()) return;
    for (ClientSession::HeldValue& held : client.heldValues) {
        if (held.value.Get() != value) continue;
        held.tick = world.ticks;
        return;
    }
    client.heldValues.push_back({OwnedValue(value), world.ticks});
}

void ExpireHeldValues(ServerClient& client) {
    if (client.heldValues.empty()) return;
    // The time to live in ticks: at 100 milliseconds a tick it is 1000, so a value held at tick 50
    // stays through tick 1050 and goes at 1051. The lower bound of 1 avoids a division by zero.
    const uint32_t lifetime = kHoldMilliseconds / std::max(world.settings.tickMilliseconds, 1u);
    ValueArray expired;
    std::erase_if(client.heldValues, [&](const ClientSession::HeldValue& held) {
        if (world.ticks - held.tick <= lifetime) return false;
        expired.Push(held.value.Get());
        return true;
    });
    // Releasing may run `Del` procs, so it waits until the erase is finished and script code
    // cannot meet the list halfway through it.
    ReleaseDetachedValues(expired);
}

// Things that are not atoms are never hidden. An atom of invisibility 60 can be named by anyone,
// while one of 101 is hidden from a mob whose `seeInvisible` is 100. Without a viewer, everything
// above the nameable limit is hidden.
bool IsHiddenFrom(const Mob* viewer, Value atom) {
    const PooledAppearance* look = IsAtomTag(atom.tag) ? GetValueAppearance(atom) : nullptr;
    if (!look || look->invisibility <= kHighestNameableInvisibility) return false;
    if (!viewer) return true;
    // A player sees its own mob, however invisible, only while its sight says so.
    const bool seesSelf = atom == viewer->self && viewer->sight.Has(SightFlag::kSeeSelf);
    return look->invisibility > viewer->seeInvisible && !seesSelf;
}

/// A client, and the source of a verb for usr, pass only as the player's own client or mob: the reference that the
/// program sends could name another player's, whose verb would then run as that player's.
bool CanUseVerbSource(const ServerClient& client, Value source, const ProcRecord& verb) {
    const bool isOwn = source == client.mob.Get() || source == client.AsValue();
    if (source.Is(ValueTag::kClient) || verb.srcKind == SourceKind::kUsr) return isOwn;
    if (verb.srcKind != SourceKind::kNone) return IsWithinReach(client, source, verb.srcKind, verb.range);
    // With no `src` setting the kind of the source decides: a mob must be the player's own, an obj
    // must be carried, and anything else must be in view at range 0.
    if (source.Is(ValueTag::kMob)) return isOwn;
    return IsWithinReach(client, source, source.Is(ValueTag::kObj) ? SourceKind::kUsrContents : SourceKind::kView, 0);
}

// Null is settled first, by the types alone. After that the type must fit, if the clause names
// any, and then the place.
bool CanUseArgument(const ServerClient& client, Value value, ArgumentRule rule, Value candidates) {
    if (value.IsNull()) return rule.types.Has(InputType::kNull);
    const bool isTyped = NamesTypes(rule.types);
    if (isTyped && !rule.types.Has(TypeBitOfTag(value.tag))) return false;
    // A list takes the place of any test of distance: what is in it may be far away, so long as it
    // is not hidden from the player.
    if (rule.source == SourceKind::kList) {
        return !IsHiddenFrom(client.GetMobRecord(), value) && IsValueIn(value, candidates);
    }
    // Text, numbers and files are nowhere on the map, so no source can rule them out.
    const bool hasNoPlace = value.IsString() || value.IsNumber() || value.Is(ValueTag::kResource);
    return hasNoPlace || IsWithinReach(client, value, rule.source, rule.range);
}

}  // namespace orvak::server
