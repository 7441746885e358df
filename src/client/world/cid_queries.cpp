/*
 * Answers questions about a Cid, the kind and index by which the client names a thing: where it
 * is, how it looks, what it is called, and how it is written as reference text. Most answers go
 * through GetCidCoords for places or GetCidAppearance for looks, and the functions for names, drop
 * zones and mouse opacity build on the latter. A turf has two forms, by coordinates on the view's
 * level or by map index, so code that compares or converts turfs has to allow for both. Nothing
 * here changes the world's records; a thing that cannot be found gives an empty, null or zero
 * answer.
 */
#include "client/world/cid_queries.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "utils/diagnostics/debug_io.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak::client {

namespace {

/// The tags of the reference text and the kinds of `Cid` that they stand for.
struct RefTagRow {
    ValueTag tag;
    CidKind kind;
};

// Read in both directions: CidToRef searches by kind, RefTagToCid by tag. A turf by coordinates
// has no row, so CidToRef converts it to a map index first.
constexpr RefTagRow kRefTags[] = {
    {ValueTag::kTurf, CidKind::kTurfIndex},
    {ValueTag::kObj, CidKind::kObj},
    {ValueTag::kMob, CidKind::kMob},
    {ValueTag::kArea, CidKind::kArea},
    {ValueTag::kResource, CidKind::kResource},
    {ValueTag::kNumber, CidKind::kNumber},
    {ValueTag::kAppearance, CidKind::kAppearance},
};

/// Only these may be typed: numbers and appearances are never named by the player.
constexpr ValueTag kTypedTags[] = {ValueTag::kTurf, ValueTag::kObj, ValueTag::kMob, ValueTag::kArea,
                                   ValueTag::kResource};

/// Bits of a verb argument's type mask.
enum TypeMaskBit : uint32_t {
    kMobArgument = 0x1,
    kObjArgument = 0x2,
    kTurfArgument = 0x20,
    kAreaArgument = 0x100,
    kOptional = 0x80,
    kAtomArguments = 0x123,
    // Lies outside kAtomArguments, so a mask of this bit alone lets through every non-null kind
    // unless the match is strict.
    kAnything = 0x1000,
};

constexpr int kTagShift = 24;
// An index below this, 16777216, fits in the 24 bits under the tag.
constexpr uint32_t kShortIndexLimit = 1U << kTagShift;

}  // namespace

std::optional<CidCoords> GetCidCoords(const ClientWorld& world, Cid cid) {
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj: {
            // The cast is there only to call GetMovable; the record is just read.
            const ClientMovable* movable = const_cast<ClientWorld&>(world).GetMovable(
                cid.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, cid.index);
            if (!movable || !movable->OnMap()) return std::nullopt;
            return CidCoords{movable->x, movable->y, movable->z};
        }
        case CidKind::kTurf:
            // The index packs x in the low 16 bits and y in the high 16, so 0x00050003 is x 5 less
            // 2, that is 3, and y 5. The level comes from the window, so the same Cid names
            // another tile once the window changes level.
            return CidCoords{static_cast<uint16_t>(cid.index), static_cast<uint16_t>(cid.index >> 16), world.window.z};
        case CidKind::kTurfIndex: {
            const std::optional<std::array<uint16_t, 3>> tile = world.TileOfMapIndex(cid.index);
            if (!tile) return std::nullopt;
            return CidCoords{(*tile)[0], (*tile)[1], (*tile)[2]};
        }
        default: return std::nullopt;
    }
}

// Two turfs in different forms are equal when they resolve to the same tile. If either cannot be
// resolved they are unequal, unless the Cids are identical.
bool CidsEqual(const ClientWorld& world, Cid a, Cid b) {
    if (a == b) return true;
    const auto isTurf = [](Cid cid) { return cid.kind == CidKind::kTurf || cid.kind == CidKind::kTurfIndex; };
    if (!isTurf(a) || !isTurf(b)) return false;
    const std::optional<CidCoords> first = GetCidCoords(world, a), second = GetCidCoords(world, b);
    return first && second && *first == *second;
}

uint32_t GetCidAppearance(ClientWorld& world, Cid cid, uint32_t* fallback) {
    uint32_t shown = kNoClientId, behind = kNoClientId;
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj:
            if (const ClientMovable* movable =
                    world.GetMovable(cid.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, cid.index)) {
                shown = movable->appearance;
                behind = movable->fallbackAppearance;
            }
            break;
        case CidKind::kTurf:
        case CidKind::kTurfIndex:
            // A turf by coordinates lies on the view's level. Its place needs no turning into the view and back:
            // the two shifts cancel.
            if (const std::optional<CidCoords> at = GetCidCoords(world, cid)) {
                // With all set to true, the sight flags of 0 hide nothing.
                shown = GetCellTurfAppearance(world.GetMapCell(at->x, at->y, at->z), &behind, true, 0);
            }
            break;
        case CidKind::kArea:
            if (const ClientArea* area = world.GetArea(cid.index)) {
                shown = area->appearance;
                behind = area->fallbackAppearance;
            }
            break;
        case CidKind::kAppearance: shown = cid.index; break;
        default: break;
    }
    // Written even when nothing was found, so the caller never reads a stale id. Passing null
    // skips it.
    if (fallback) *fallback = behind;
    return shown;
}

// The turf, its fallback and its area are shown or withheld together: a null cell, or one the
// sight flags hide, gives kNoClientId for all three.
uint32_t GetCellTurfAppearance(const MapCell* cell, uint32_t* fallback, bool all, uint32_t sightFlags, uint32_t* area) {
    const bool shown = cell && (all || (sightFlags & kSeeTurfs));
    if (fallback) *fallback = shown ? cell->turfFallback : kNoClientId;
    if (area) *area = shown ? cell->area : kNoClientId;
    return shown ? cell->turf : kNoClientId;
}

const ClientAppearance* NamingAppearance(ClientWorld& world, Cid cid) {
    if (cid.index == kNoClientId) return nullptr;
    const AppearanceTable& table = world.Appearances();
    // An image that overrides its atom lends it its name.
    if (uint32_t* head = world.ImageListOfCid(cid)) {
        for (const uint32_t id : world.ImagesOn(*head)) {
            const ClientImage* image = world.GetImage(id);
            const ClientAppearance* look = image ? table.Get(image->appearance) : nullptr;
            // An override without a name is passed over, so the search goes on to the next image.
            if (look && (look->flags & ToUnderlying(AppearanceBit::kOverride)) && !look->name.empty()) return look;
        }
    }
    uint32_t fallback = kNoClientId;
    const ClientAppearance* record = table.Get(GetCidAppearance(world, cid, &fallback));
    // A placeholder that already has a name keeps it; only a nameless one gives way to the
    // fallback. This differs from DefinedLookOf, which rejects every placeholder.
    if (record && record->IsPlaceholder() && record->name.empty()) return table.Get(fallback);
    return record;
}

std::string ClientGetCidName(ClientWorld& world, Cid cid) {
    if (cid.index == kNoClientId) return {};
    switch (cid.kind) {
        case CidKind::kVerb: {
            const ClientVerb* verb = world.GetVerb(cid.index);
            return verb ? verb->name : std::string();
        }
        case CidKind::kQuote:
            // The index is the character code itself, and other codes have no name.
            return cid.index == '"' ? std::string("\"") : cid.index == '\'' ? std::string("'") : std::string();
        default: break;
    }
    const ClientAppearance* record = NamingAppearance(world, cid);
    return record ? record->name : std::string();
}

std::string GetCidSuffix(ClientWorld& world, Cid cid) {
    const ClientAppearance* record = NamingAppearance(world, cid);
    return record ? record->suffix : std::string();
}

const ClientAppearance* DefinedLookOf(ClientWorld& world, Cid cid) {
    uint32_t fallback = kNoClientId;
    const uint32_t shown = GetCidAppearance(world, cid, &fallback);
    const ClientAppearance* record = world.Appearances().GetOrFallback(shown, fallback);
    // GetOrFallback can still hand back a placeholder, when the fallback is one too, so the state
    // is checked again.
    return record && !record->IsPlaceholder() ? record : nullptr;
}

bool CidIsDropZone(ClientWorld& world, Cid cid) {
    const ClientAppearance* record = DefinedLookOf(world, cid);
    return record && (record->flags & ToUnderlying(AppearanceBit::kDropZone)) != 0;
}

uint8_t GetCidMouseOpacity(ClientWorld& world, Cid cid) {
    const ClientAppearance* record = DefinedLookOf(world, cid);
    // No defined look gives 0, while a defined look with both opacity bits clear gives 1, as
    // MouseOpacity adds one modulo 4.
    return record ? record->MouseOpacity() : 0;
}

std::optional<uint32_t> TurfMapIndex(const ClientWorld& world, Cid cid) {
    if (cid.kind == CidKind::kTurfIndex) return cid.index;
    if (cid.kind != CidKind::kTurf) return std::nullopt;
    const std::optional<CidCoords> at = GetCidCoords(world, cid);
    if (!at) return std::nullopt;
    // Rows within a level, then levels: on a map 100 wide and 50 high, x 3, y 2, z 1 gives (1 * 50
    // + 2) * 100 + 3 = 5203.
    return (uint32_t{at->z} * world.mapHeight + at->y) * world.mapWidth + at->x;
}

std::string CidToRef(const ClientWorld& world, Cid cid, std::span<const std::string> literalTexts) {
    constexpr std::string_view kNullRef = "null";
    if (cid.index == kNoClientId) return std::string(kNullRef);
    switch (cid.kind) {
        case CidKind::kWholeNumber: return StrFormat("%d", static_cast<int32_t>(cid.index));
        // The index holds the bits of a float, so it is reinterpreted, not converted.
        case CidKind::kNumber: return NumberText(std::bit_cast<float>(cid.index));
        case CidKind::kText:
            // A text Cid is an index into the caller's list, and one beyond its end is written as
            // null.
            if (cid.index >= literalTexts.size()) return std::string(kNullRef);
            return StringEditor().Add('"').AddQXEscaped(literalTexts[cid.index]).Add('"').DetachStr();
        default: break;
    }
    ValueTag tag = ValueTag::kNull;
    uint32_t index = cid.index;
    for (const RefTagRow& row : kRefTags) {
        if (row.kind == cid.kind) tag = row.tag;
    }
    if (cid.kind == CidKind::kTurf) {
        tag = ValueTag::kTurf;
        const std::optional<uint32_t> mapIndex = TurfMapIndex(world, cid);
        if (!mapIndex) return std::string(kNullRef);
        index = *mapIndex;
    }
    if (tag == ValueTag::kNull) return std::string(kNullRef);
    const auto number = static_cast<uint32_t>(tag);
    // A larger index would run into the tag's bits, so it gets eight digits of its own. For a tag
    // of 2, index 5 gives [0x2000005] and index 0x1000000 gives [0x201000000].
    if (index >= kShortIndexLimit) return StrFormat("[0x%x%08x]", number, index);
    return StrFormat("[0x%x]", number << 24 | index);
}

uint32_t CidToEmbeddedDotNum(const ClientWorld& world, Cid cid) {
    const auto packed = [](ValueTag tag, uint32_t index) {
        return static_cast<uint32_t>(tag) << kTagShift | (index & (kShortIndexLimit - 1));
    };
    switch (cid.kind) {
        case CidKind::kMob: return packed(ValueTag::kMob, cid.index);
        case CidKind::kObj: return packed(ValueTag::kObj, cid.index);
        case CidKind::kArea: return packed(ValueTag::kArea, cid.index);
        case CidKind::kTurf:
        case CidKind::kTurfIndex:
            if (const std::optional<uint32_t> mapIndex = TurfMapIndex(world, cid)) {
                return packed(ValueTag::kTurf, *mapIndex);
            }
            // A turf whose map index is unknown ends in the same report as an unexpected kind.
            break;
        default: break;
    }
    InternalBugPrinter("CidToEmbeddedDotNum: unexpected ref type %hu\n", static_cast<uint16_t>(cid.kind));
    return kNoEmbeddedDotNum;
}

std::optional<Cid> RefTextToCid(std::string_view text) {
    constexpr std::string_view kStart = "[0x";
    if (!text.starts_with(kStart)) return std::nullopt;
    text.remove_prefix(kStart.size());
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    // The test for the end of the text comes before the read of *end, which would otherwise go
    // past it. A number too big for 32 bits is refused as well.
    if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != ']') {
        return std::nullopt;
    }
    const auto tag = static_cast<ValueTag>(number >> 24);
    // A typed null is a valid answer of its own, unlike the empty result for text that cannot be
    // read.
    if (tag == ValueTag::kNull) return Cid{CidKind::kNullReference, 0};
    for (const ValueTag typed : kTypedTags) {
        if (typed == tag) return RefTagToCid(tag, number & (kShortIndexLimit - 1));
    }
    return std::nullopt;
}

// A turf tag gives the map index form. Whether the index names anything is not checked here.
Cid RefTagToCid(ValueTag tag, uint32_t index) {
    for (const RefTagRow& row : kRefTags) {
        if (row.tag == tag) return {row.kind, index};
    }
    return Cid::Null();
}

Cid ClientGetCidLoc(const ClientWorld& world, Cid cid) {
    const auto holds = [](const std::vector<uint32_t>& list, uint32_t id) { return std::ranges::count(list, id) > 0; };
    const SessionLists& lists = world.lists;
    if (cid.kind == CidKind::kMob || cid.kind == CidKind::kObj) {
        if (const std::optional<CidCoords> at = GetCidCoords(world, cid)) {
            // On the map, the location is the tile.
            return MakeTurfCidForCoords(world, at->x, at->y, at->z);
        }
        const bool isMob = cid.kind == CidKind::kMob;
        // Off the map, the session's lists decide: what the player carries is located in the
        // player's mob, and what the area lists hold is in the viewed area. The player's lists are
        // asked first.
        if (holds(isMob ? lists.playerMobs : lists.playerObjs, cid.index)) return MakeMobCid(world.playerMob);
        if (holds(isMob ? lists.areaMobs : lists.areaObjs, cid.index)) return world.view.area;
        return Cid::Null();
    }
    // Turfs by coordinates lie on the window's level by definition, so no level check is needed.
    if (cid.kind == CidKind::kTurf) return world.view.area;
    // A turf by map index has no level while the map's size is unknown.
    const std::optional<CidCoords> at = cid.kind == CidKind::kTurfIndex ? GetCidCoords(world, cid) : std::nullopt;
    return at && at->z == world.window.z ? world.view.area : Cid::Null();
}

Cid MakeTurfCidForCoords(const ClientWorld& world, int x, int y, int z) {
    if (x < 0 || y < 0 || z < 0) return Cid::Null();
    // Tiles on the window's level get the coordinate form and others the map index form, so
    // GetCidCoords leads back to the same tile.
    if (z == world.window.z) return MakeTurfCid(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    return MakeTurfIndexCid((static_cast<uint32_t>(z) * world.mapHeight + static_cast<uint32_t>(y)) * world.mapWidth +
                            static_cast<uint32_t>(x));
}

bool CidListContains(const ClientWorld& world, const std::vector<Cid>& list, Cid cid) {
    // Compares with CidsEqual, as a plain search would miss a turf listed in its other form.
    return std::ranges::any_of(list, [&](Cid listed) { return CidsEqual(world, listed, cid); });
}

bool CidMatchesTypeMask(Cid cid, uint32_t mask, bool strict) {
    if (cid.IsNull()) return (mask & kOptional) != 0;
    // A loose match against a mask that names no atom kind accepts anything but null.
    if (!strict && (mask & kAtomArguments) == 0) return true;
    switch (cid.kind) {
        case CidKind::kMob: return (mask & (kAnything | kMobArgument)) != 0;
        case CidKind::kObj: return (mask & (kAnything | kObjArgument)) != 0;
        case CidKind::kTurf:
        case CidKind::kTurfIndex: return (mask & (kAnything | kTurfArgument)) != 0;
        case CidKind::kArea: return (mask & (kAnything | kAreaArgument)) != 0;
        case CidKind::kWorldList:
        case CidKind::kServerList:
        case CidKind::kWorldObject:
        // These kinds pass even a strict match, whatever the mask holds.
        case CidKind::kText: return true;
        default: return false;
    }
}

bool IsMobUndefined(ClientWorld& world, uint32_t index) {
    // No mob at all does not count as undefined.
    if (index == kNoClientId) return false;
    const ClientMovable* mob = world.GetMob(index);
    if (!mob || mob->flags.Has(MovableFlag::kUndefined)) return true;
    // A mob whose look is still a placeholder counts as undefined, even if it has a fallback to
    // draw.
    return !world.Appearances().IsDefined(mob->appearance);
}

}  // namespace orvak::client
