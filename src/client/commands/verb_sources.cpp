/*
 * Decides which atoms can act as the source of a verb, finds them in what the client knows of the
 * world, and ranks them. The search first asks whether an atom's appearance lists the verb, then
 * whether it fits the verb's source setting, which combines kind, range and invisibility. Range
 * tests reduce to tile boxes and a distance on each axis, with sight checked on the way against
 * the sight flags or the displayed map. All functions work on the shared ClientWorld, and the
 * searches can clear a verb's kReferenced flag, which HasVerbSource later uses to avoid a search.
 */
#include "client/commands/verb_sources.h"

#include <algorithm>

#include "client/display/expansion/atom_expansion.h"
#include "client/display/expansion/tile_contents.h"
#include "client/display/list/map_display.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/command_words.h"
#include "world_format/code/proc_record.h"
#include "world_format/values/input_type.h"

namespace orvak::client {

namespace {

// An input type bit reused in SourceSetting::typeMask, where it means that the verb may use atoms
// the player cannot see.
constexpr uint32_t kHiddenAtomsSeen = ToUnderlying(InputType::kFromClient);
// Added to the sight flags for the two range kinds, so that IsAtomSeenAtTile accepts mobs, objs,
// turfs and areas there without asking the map.
constexpr uint32_t kRangeSight = kSeeMobs | kSeeObjs | kSeeTurfs;
/// From this invisibility on an atom is hidden from every player whose see-invisible level is lower.
constexpr uint8_t kHiddenInvisibility = 101;
constexpr uint16_t kUnknownTile = 0xFFFF;
/// The level of a verb definition that names no invisibility.
constexpr uint8_t kVerbWithoutInvisibility = 255;

bool Contains(const std::vector<uint32_t>& list, uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Anything that is not a mob is taken for an obj, so callers must have checked that the id is a
// movable.
MovableKind KindOf(Cid cid) {
    return cid.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj;
}

bool IsMovable(Cid cid) {
    return cid.kind == CidKind::kMob || cid.kind == CidKind::kObj;
}

bool IsPlayerMob(const ClientWorld& world, Cid cid) {
    return cid.kind == CidKind::kMob && cid.index == world.playerMob;
}

bool InPlayerContents(const ClientWorld& world, Cid cid) {
    if (cid.kind == CidKind::kMob) return Contains(world.lists.playerMobs, cid.index);
    if (cid.kind == CidKind::kObj) return Contains(world.lists.playerObjs, cid.index);
    return false;
}

bool InPlayerArea(const ClientWorld& world, Cid cid) {
    if (cid.kind == CidKind::kMob) return Contains(world.lists.areaMobs, cid.index);
    if (cid.kind == CidKind::kObj) return Contains(world.lists.areaObjs, cid.index);
    return false;
}

// Rounds down where plain division rounds towards zero: -1 by 32 gives -1, -32 by 32 gives -1 and
// 33 by 32 gives 1. An atom shifted a pixel to the left therefore reaches the tile before. A
// divisor of 0 or less gives 0.
int16_t FloorDiv(int value, int divisor) {
    if (divisor <= 0) return 0;
    const int quotient = value / divisor;
    return static_cast<int16_t>(quotient - (value % divisor != 0 && value < 0 ? 1 : 0));
}

/// On one axis: the gap between the reference span and the atom's, 0 where they overlap.
int16_t AxisDistance(int16_t r1, int16_t r2, int16_t b1, int16_t b2) {
    // The gap is counted in tiles between the nearest edges: reference 5 to 5 and atom 2 to 4 give
    // 1, so neighbours are at distance 1. The next test handles an atom on the other side.
    if (r1 - b2 >= 0) return static_cast<int16_t>(r1 - b2);
    if (b1 - r2 >= 0) return static_cast<int16_t>(b1 - r2);
    return 0;
}

TileDistance BoxDistance(const TileBox& reference, const TileBox& box) {
    return {AxisDistance(reference.x1, reference.x2, box.x1, box.x2),
            AxisDistance(reference.y1, reference.y2, box.y1, box.y2)};
}

/// The reference box of the range rules: the player's mob standing on the tile, or nothing when it is unknown.
TileBox ReferenceBox(ClientWorld& world, uint16_t x, uint16_t y) {
    // Callers recognise the unknown box by its negative x1 and then measure no distance from it.
    if (x == kUnknownTile) return {};
    // Without a mob of the player's the box is the tile alone.
    TileBox box{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y)};
    // The box is filled in beforehand so that the mob's pixel offsets are applied from this tile
    // and not from the mob's own.
    GetMovableTileBox(world, MakeMobCid(world.playerMob), box);
    return box;
}

TileDistance GetMovableDistance(ClientWorld& world, Cid cid, uint32_t sightFlags, const TileBox& reference) {
    // The player's own mob counts as held wherever it stands, before sight is asked.
    if (IsPlayerMob(world, cid)) return kHeld;
    const ClientMovable* movable = world.GetMovable(KindOf(cid), cid.index);
    if (movable && movable->OnMap()) {
        // An atom on the map that is not seen is out of reach at once; the lists below are not
        // tried for it.
        if (!IsAtomSeenAtTile(world, cid, movable->x, movable->y, sightFlags)) return kOutOfReach;
        if (reference.x1 >= 0) {
            TileBox box;
            GetMovableTileBox(world, cid, box);
            return BoxDistance(reference, box);
        }
    } else if (InPlayerArea(world, cid) || CidsEqual(world, cid, ClientGetPlayerLoc(world))) {
        return kAtPlayer;
    }
    // Reached by atoms off the map, and by seen ones when the reference tile is unknown.
    return InPlayerContents(world, cid) ? kHeld : kOutOfReach;
}

TileDistance GetTurfDistance(ClientWorld& world, Cid cid, uint32_t sightFlags, const TileBox& reference) {
    const std::optional<CidCoords> tile = GetCidCoords(world, cid);
    if (!tile || !IsAtomSeenAtTile(world, cid, tile->x, tile->y, sightFlags)) return kOutOfReach;
    if (reference.x1 < 0) return kOutOfReach;
    // A turf covers one tile, so its box starts and ends there.
    const auto x = static_cast<int16_t>(tile->x), y = static_cast<int16_t>(tile->y);
    return BoxDistance(reference, {x, y, x, y});
}

TileDistance GetAreaDistance(ClientWorld& world, Cid cid, uint32_t sightFlags, const TileBox& reference) {
    // The area the player is in needs no sight test.
    if (cid == world.view.area) return kAtPlayer;
    // Another area has no single position, so it is asked for at the reference tile.
    if (reference.x1 >= 0 && IsAtomSeenAtTile(world, cid, static_cast<uint16_t>(reference.x1),
                                              static_cast<uint16_t>(reference.y1), sightFlags)) {
        return kHeld;
    }
    return kOutOfReach;
}

bool IsVisibleAppearance(ClientWorld& world, uint32_t appearance, uint32_t fallback, uint16_t x, uint16_t y) {
    return IsAppearanceVisible(world, appearance, fallback, kExpandHidden, x, y, 0);
}

// A verb that opens hidden atoms skips the test of visibility; the limit in CidMatchesVerbSource
// still holds for it.
bool VisibleOrHiddenSeen(ClientWorld& world, Cid cid, uint32_t typeMask) {
    return (typeMask & kHiddenAtomsSeen) != 0 || IsVerbSourceVisible(world, cid);
}

bool IsInSightRange(ClientWorld& world, Cid cid, const SourceSetting& setting, uint32_t sightFlags, int8_t minimum) {
    return IsInVerbRange(world, cid, sightFlags, minimum, setting.range);
}

// The source is a plain number cast to the enum, so one that matches no case falls out of the
// switch and gives false.
bool MatchesSourceKind(ClientWorld& world, Cid cid, const SourceSetting& setting, uint32_t sightFlags) {
    switch (static_cast<SourceKind>(setting.source)) {
        // With no source kind set, the verb belongs to what is closest to the player: the own mob,
        // carried objs, the turf and area at range 0, and the client.
        case SourceKind::kNone:
            switch (cid.kind) {
                case CidKind::kMob: return IsPlayerMob(world, cid);
                case CidKind::kObj: return InPlayerContents(world, cid);
                case CidKind::kTurf:
                case CidKind::kArea:
                    return VisibleOrHiddenSeen(world, cid, setting.typeMask) &&
                           IsInVerbRange(world, cid, sightFlags, 0, 0);
                case CidKind::kClientObject: return true;
                default: return false;
            }
        case SourceKind::kView:
            // A minimum of -1 lets in distances of -1 as well. kOview below uses 0, which keeps
            // out everything with a negative distance.
            return IsInSightRange(world, cid, setting, sightFlags, -1) &&
                   VisibleOrHiddenSeen(world, cid, setting.typeMask);
        case SourceKind::kOview:
            return VisibleOrHiddenSeen(world, cid, setting.typeMask) &&
                   IsInSightRange(world, cid, setting, sightFlags, 0);
        case SourceKind::kUsrLoc: {
            // This range means the thing that holds the player; with another range, the kind means
            // the movables that share the player's place.
            if (setting.range == kRangeOfUsr) return CidsEqual(world, cid, ClientGetPlayerLoc(world));
            if (!IsMovable(cid)) return false;
            const ClientMovable* movable = world.GetMovable(KindOf(cid), cid.index);
            // Standing on the tile of the sight position is enough; otherwise the area lists
            // decide, which also cover atoms with no tile.
            if (movable && movable->x == world.view.sightX && movable->y == world.view.sightY) return true;
            return InPlayerArea(world, cid);
        }
        case SourceKind::kUsrGroup: return cid.kind == CidKind::kMob && Contains(world.lists.ownMobs, cid.index);
        // The extra flags make walls and darkness irrelevant, leaving distance as the test. No
        // visibility test is made here, unlike kView.
        case SourceKind::kRange: return IsInSightRange(world, cid, setting, sightFlags | kRangeSight, -1);
        case SourceKind::kOrange: return IsInSightRange(world, cid, setting, sightFlags | kRangeSight, 0);
        case SourceKind::kUsrContents: return InPlayerContents(world, cid);
        // These kinds set no limit of place, so whatever passed the invisibility check is
        // accepted.
        case SourceKind::kWorld:
        case SourceKind::kList:
        case SourceKind::kUsrClient: return true;
        case SourceKind::kUsr: return IsPlayerMob(world, cid);
        case SourceKind::kUsrClientScreen: return CidListContains(world, world.lists.screen, cid);
    }
    return false;
}

}  // namespace

Cid ClientGetPlayerLoc(ClientWorld& world) {
    return ClientGetCidLoc(world, MakeMobCid(world.playerMob));
}

bool CidMatchesVerbSource(ClientWorld& world, Cid cid, const SourceSetting& setting) {
    uint32_t sightFlags = world.view.sightFlags;
    // The typeMask bit becomes a sight flag here, so that the range tests below list invisible
    // atoms too.
    if (setting.typeMask & kHiddenAtomsSeen) sightFlags |= kSeeInvisibleAll;
    const uint32_t appearance = GetCidAppearance(world, cid);
    if (const ClientAppearance* record = world.Appearances().Get(appearance)) {
        // With a see-invisible level of 100, an atom of invisibility 101 is refused even if the
        // verb opens hidden atoms, while one of 100 goes on to the source test.
        if (record->invisibility >= kHiddenInvisibility && world.view.seeInvisible < record->invisibility) return false;
    }
    return MatchesSourceKind(world, cid, setting, sightFlags);
}

bool IsVerbSourceVisible(ClientWorld& world, Cid cid) {
    if (cid.kind == CidKind::kMob) {
        // A player who can see themselves needs no appearance test, so the own mob stays usable
        // while invisible.
        if (IsPlayerMob(world, cid) && (world.view.sightFlags & kSeeSelf)) return true;
        // A mob is tested with the appearances and tile from its own record; one that the client
        // has no record of is not visible.
        const ClientMovable* mob = world.GetMob(cid.index);
        return mob && IsVisibleAppearance(world, mob->appearance, mob->fallbackAppearance, mob->x, mob->y);
    }
    uint32_t fallback = kNoClientId;
    const uint32_t appearance = GetCidAppearance(world, cid, &fallback);
    // A thing with no appearance has nothing that could hide it, so it counts as visible.
    return appearance == kNoClientId || IsVisibleAppearance(world, appearance, fallback, 0, 0);
}

bool IsInVerbRange(ClientWorld& world, Cid cid, uint32_t sightFlags, int8_t minimum, uint8_t range) {
    uint16_t x = world.view.sightX, y = world.view.sightY;
    // The client's view differs from the world's view in its centre alone, so the centre is
    // swapped and the rest is shared.
    if (range == kRangeOfClientView) {
        x = world.view.centreX;
        y = world.view.centreY;
        range = kRangeOfWorldView;
    }
    const TileBox reference = ReferenceBox(world, x, y);
    int8_t horizontal = static_cast<int8_t>(range), vertical = static_cast<int8_t>(range);
    if (range == kRangeOfWorldView) {
        // Half the view to each side: a width of 15 gives 7 tiles. The two axes may differ, unlike
        // with a plain range.
        horizontal = static_cast<int8_t>(world.view.viewWidth / 2);
        vertical = static_cast<int8_t>(world.view.viewHeight / 2);
    }
    const TileDistance distance = GetCidDistance(world, cid, sightFlags, reference);
    // Both axes must lie within the limits. With a minimum of 0 and a range of 1, an atom at 1,1
    // fits and one at 2,0 does not.
    return minimum <= distance.dx && distance.dx <= horizontal && minimum <= distance.dy && distance.dy <= vertical;
}

// The box is input as well as output: a start tile already in x1 and y1 is kept as the anchor, and
// a negative one is replaced by the atom's own tile.
void GetMovableTileBox(ClientWorld& world, Cid cid, TileBox& box) {
    if (!IsMovable(cid)) {
        box = {};
        return;
    }
    const ClientMovable* movable = world.GetMovable(KindOf(cid), cid.index);
    // Without a record the box stays as the caller set it, which ReferenceBox uses to fall back to
    // a single tile.
    if (!movable) return;
    if (box.x1 < 0 || box.y1 < 0) {
        box.x1 = static_cast<int16_t>(movable->x);
        box.y1 = static_cast<int16_t>(movable->y);
    }
    // The end must be reset from the start before the spill is added, because x2 and y2 may hold
    // old values.
    box.x2 = box.x1;
    box.y2 = box.y1;
    const int width = world.geometry.iconWidth, height = world.geometry.tileHeight;
    const auto px = static_cast<int16_t>(movable->boundX + movable->stepX);
    const auto py = static_cast<int16_t>(movable->boundY + movable->stepY);
    // The box grows when the bounds leave the tile. With tiles 32 wide, a bound 32 wide at offset
    // 20 ends at pixel 51, so x1 stays and x2 moves by 51 / 32 = 1.
    if (px < 0 || px + movable->boundWidth > width) {
        box.x1 = static_cast<int16_t>(box.x1 + FloorDiv(px, width));
        // The 1 is taken off to get the last covered pixel; without it, a bound that ends exactly
        // at a tile's edge would claim the next tile as well.
        box.x2 = static_cast<int16_t>(box.x2 + FloorDiv(px + movable->boundWidth - 1, width));
    }
    if (py < 0 || py + movable->boundHeight > height) {
        box.y1 = static_cast<int16_t>(box.y1 + FloorDiv(py, height));
        box.y2 = static_cast<int16_t>(box.y2 + FloorDiv(py + movable->boundHeight - 1, height));
    }
}

bool IsAtomSeenAtTile(ClientWorld& world, Cid cid, uint16_t x, uint16_t y, uint32_t sightFlags) {
    switch (cid.kind) {
        case CidKind::kTurf:
        case CidKind::kArea:
            // The sight flags settle the question before the display is needed, so atoms outside
            // the drawn map can pass too.
            if (sightFlags & kSeeTurfs) return true;
            break;
        case CidKind::kMob:
            if (sightFlags & kSeeMobs) return true;
            break;
        case CidKind::kObj:
            if (sightFlags & kSeeObjs) return true;
            break;
        default: break;
    }
    // Otherwise the atom must be among what the map shows the player at that tile, as the last frame placed it.
    const ZalkClientCore* client = TheClient();
    // The display belongs to the running client, so another world cannot be checked against it and
    // counts as not seen.
    if (!client || &client->world != &world) return false;
    MapDisplay& display = TheClient()->display;
    const PixelPoint view = display.MapToView(x, y);
    // A tile shows one turf, so it is enough that some turf appearance is visible there; the full
    // list need not be built.
    if (cid.kind == CidKind::kTurf) {
        return GetTurfAppearance(world, display.Mapping(), view.x, view.y, nullptr, TileContents::kWorkOutVisible,
                                 sightFlags) != kNoClientId;
    }
    std::vector<Cid> shown;
    display.Tiles().ListCidsAtLocation(view.x, view.y, shown, TileContents::kWorkOutVisible, sightFlags);
    // CidsEqual compares with the world at hand instead of comparing the raw ids.
    return std::ranges::any_of(shown, [&](Cid listed) { return CidsEqual(world, listed, cid); });
}

// Sends each kind to its own rule. Kinds with no place in the world are out of reach.
TileDistance GetCidDistance(ClientWorld& world, Cid cid, uint32_t sightFlags, const TileBox& reference) {
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj: return GetMovableDistance(world, cid, sightFlags, reference);
        case CidKind::kTurf:
        case CidKind::kTurfIndex: return GetTurfDistance(world, cid, sightFlags, reference);
        case CidKind::kArea: return GetAreaDistance(world, cid, sightFlags, reference);
        case CidKind::kClientObject: return kHeld;
        default: return kOutOfReach;
    }
}

int8_t GetCidOrderDistance(ClientWorld& world, Cid cid, uint32_t sightFlags) {
    if (cid.kind == CidKind::kClientObject) return -1;
    const TileDistance distance =
        GetCidDistance(world, cid, sightFlags, ReferenceBox(world, world.view.sightX, world.view.sightY));
    // The larger axis counts: 3 across and 1 up gives 3, so a diagonal step costs no more than a
    // straight one.
    return static_cast<int8_t>(std::max(distance.dx, distance.dy));
}

// Reorders the span in place: by how the names compare for the typed text, then nearest first.
void SortCidsByName(ClientWorld& world, std::string_view text, std::span<Cid> cids) {
    constexpr int kUncomputed = -99;
    struct Entry {
        Cid cid;
        std::string name;
        // Mutable because the comparison receives constant entries but stores the distance in them
        // on first use.
        mutable int distance;
    };
    std::vector<Entry> entries;
    entries.reserve(cids.size());
    for (Cid cid : cids) entries.push_back({cid, ClientGetCidName(world, cid), kUncomputed});
    auto distanceOf = [&world](const Entry& entry) {
        // Distances are worked out when two names tie, and once per atom, since each may have to
        // list a tile of the map.
        if (entry.distance == kUncomputed) entry.distance = GetCidOrderDistance(world, entry.cid, 1);
        return entry.distance;
    };
    // The stable sort keeps the given order for atoms that tie in both name and distance.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int byName = CompareNamedTexts(text, a.name, b.name);
        if (byName != 0) return byName < 0;
        return distanceOf(a) < distanceOf(b);
    });
    for (size_t i = 0; i < cids.size(); ++i) cids[i] = entries[i].cid;
}

bool AppearanceHasVerb(ClientWorld& world, uint32_t appearance, uint32_t verb) {
    const ClientAppearance* record = world.Appearances().Get(appearance);
    // The binary search needs the appearance's verb list in ascending order; an unsorted list
    // would miss verbs. An unknown appearance has none.
    return record && std::binary_search(record->verbs.begin(), record->verbs.end(), verb);
}

bool CidListsVerb(ClientWorld& world, Cid cid, uint32_t verb) {
    // The client has no appearance of its own, so its verbs are looked up under world.verbOwner.
    if (cid.kind == CidKind::kClientObject) return AppearanceHasVerb(world, world.verbOwner, verb);
    return AppearanceHasVerb(world, GetCidAppearance(world, cid), verb);
}

SourceSetting GetVerbSourceSetting(ClientWorld& world, Cid candidate) {
    // Other candidates, and verbs without a record, get a default setting.
    if (candidate.kind != CidKind::kVerb) return {};
    const ClientVerb* verb = world.GetVerb(candidate.index);
    if (!verb) return {};
    // A verb that the world gave no invisibility of its own arrives with level 255; it opens no hidden atoms.
    const auto level = static_cast<int8_t>(verb->level);
    // Levels are compared as signed bytes, so 255 reads as -1 and would pass for any see-invisible
    // level of 0 or more; the test before it keeps that out. A verb of level 20 opens hidden atoms
    // for a player whose level is 25.
    const bool hiddenSeen = verb->level != 0 && verb->level != kVerbWithoutInvisibility &&
                            level <= static_cast<int8_t>(world.view.seeInvisible);
    return {.typeMask = hiddenSeen ? kHiddenAtomsSeen : 0, .range = verb->sourceRange, .source = verb->sourceKind};
}

namespace {

/// The client, the player's mob, turf and area: the sources that need no search, in the order they are tried.
Cid FindOwnVerbSource(ClientWorld& world, uint32_t verb) {
    // The client is tried before the source kind is read, so a verb listed there is found whatever
    // its source setting.
    if (AppearanceHasVerb(world, world.verbOwner, verb)) return kClientObjectCid;
    const ClientVerb* record = world.GetVerb(verb);
    // A verb with a source kind must go through the search, where its range is checked.
    if (record && record->sourceKind != 0) return Cid::Null();
    const Cid place = ClientGetPlayerLoc(world);
    const bool onTurf = place.kind == CidKind::kTurf || place.kind == CidKind::kTurfIndex;
    // A place that is not a turf is replaced by null and skipped in the loop, so the order of the
    // others stays the same.
    const Cid own[] = {MakeMobCid(world.playerMob), onTurf ? place : Cid::Null(), world.view.area};
    for (Cid cid : own) {
        if (!cid.IsNull() && CidListsVerb(world, cid, verb)) return cid;
    }
    return Cid::Null();
}

// The flag marks verbs whose source can be an atom other than the player's own ones.
bool MaySourceElsewhere(ClientWorld& world, uint32_t verb) {
    const ClientVerb* record = world.GetVerb(verb);
    return record && (record->verbFlags & ToUnderlying(ProcFlag::kSrcAssigned)) != 0;
}

}  // namespace

// A cheap first test: true can mean merely that a search is worth making, and HasVerbSource makes
// it.
bool IsVerbAccessible(ClientWorld& world, uint32_t verb) {
    return !FindOwnVerbSource(world, verb).IsNull() || MaySourceElsewhere(world, verb);
}

// The result is in the order of the walk: mobs, objs, turfs row by row, then the area. A maximum
// of 0 means no limit.
std::vector<Cid> FindVerbSources(ClientWorld& world, std::string_view text, bool partial, uint32_t verb,
                                 size_t maximum) {
    std::vector<Cid> found;
    const Cid verbCid{CidKind::kVerb, verb};
    const SourceSetting setting = GetVerbSourceSetting(world, verbCid);
    bool anyListed = false;
    // Tests one atom and answers whether the maximum is reached, not whether the atom was taken.
    auto offer = [&](Cid cid) {
        if (!CidListsVerb(world, cid, verb)) return false;
        // Recorded before name and range are tested, so it says whether some atom has the verb at
        // all, even one out of reach now.
        if (cid.kind != CidKind::kArea) anyListed = true;
        const auto names = [&](std::string_view name) {
            return partial ? TextContainsName(text, name) : LineNamesObject(text, name);
        };
        const std::string name = ClientGetCidName(world, cid);
        const std::optional<std::string> read = NameAsRead(name);
        // An empty text fits every name. The name is also tried in the form that NameAsRead gives,
        // if there is one.
        const bool named = text.empty() || names(name) || (read && names(*read));
        if (named && CidMatchesVerbSource(world, cid, setting)) found.push_back(cid);
        return maximum != 0 && found.size() >= maximum;
    };
    if (const std::optional<Cid> reference = RefTextToCid(FirstCommandWord(text).text)) {
        // A reference word names one object; a verb's source setting holds no atom's type bit, so only the null
        // reference and resources can be offered here.
        if (!IsMovable(*reference) && reference->kind != CidKind::kTurfIndex && reference->kind != CidKind::kArea &&
            CidMatchesVerbSource(world, *reference, setting)) {
            found.push_back(*reference);
        }
        // A reference word ends the search even when its object was refused; names are not tried
        // afterwards.
        return found;
    }
    for (MovableKind kind : {MovableKind::kMob, MovableKind::kObj}) {
        bool full = false;
        world.Movables(kind).ForEach([&](const ClientMovable& movable) {
            // ForEach goes on after the callback returns, so once the maximum is reached the
            // remaining movables are skipped by this test.
            if (!full) full = offer({kind == MovableKind::kMob ? CidKind::kMob : CidKind::kObj, movable.index});
        });
        if (full) return found;
    }
    for (int16_t dy = 0; dy < world.window.height; ++dy) {
        for (int16_t dx = 0; dx < world.window.width; ++dx) {
            const auto x = static_cast<uint16_t>(world.window.originX + dx);
            const auto y = static_cast<uint16_t>(world.window.originY + dy);
            const MapCell* cell = world.GetMapCell(x, y, world.window.z);
            // A tile with no turf appearance is not offered, and neither are tiles outside the
            // client's window.
            if (GetCellTurfAppearance(cell, nullptr, true, 0) != kNoClientId && offer(MakeTurfCid(x, y))) return found;
        }
    }
    // The player's location may be an obj or mob that the walk has already offered.
    const Cid place = world.view.area;
    if (!place.IsNull() && std::ranges::find(found, place) == found.end()) offer(place);
    // An early return skips this, so the flag is cleared after a complete walk in which nothing
    // but possibly the area listed the verb. HasVerbSource then answers false without repeating
    // the walk.
    if (!anyListed && text.empty()) {
        if (ClientVerb* record = world.GetVerb(verb)) record->flags.Clear(VerbFlag::kReferenced);
    }
    return found;
}

Cid FindVerbSource(ClientWorld& world, uint32_t verb) {
    const Cid own = FindOwnVerbSource(world, verb);
    // The own sources come first and need no search; a verb that may not look elsewhere stops here
    // with null.
    if (!own.IsNull() || !MaySourceElsewhere(world, verb)) return own;
    // An empty text accepts all names, and the maximum of 1 ends the walk at the first fit.
    const std::vector<Cid> found = FindVerbSources(world, "", true, verb, 1);
    return found.empty() ? Cid::Null() : found.front();
}

bool HasVerbSource(ClientWorld& world, Cid candidate) {
    // Candidates that are not verbs need no source.
    if (candidate.kind != CidKind::kVerb) return true;
    if (IsVerbAccessible(world, candidate.index)) return !FindVerbSource(world, candidate.index).IsNull();
    const ClientVerb* record = world.GetVerb(candidate.index);
    // A verb that is not accessible is still searched for while its kReferenced flag stands.
    if (!record || !record->flags.Has(VerbFlag::kReferenced)) return false;
    return !FindVerbSources(world, "", true, candidate.index, 1).empty();
}

namespace {

/// Where the atom stands among what its tile holds, whatever the player sees of it, in the order in which the tile
/// lists them for the map: its mobs, its objs, its turf. Nothing for an atom that stands on no tile.
std::optional<size_t> PlaceOnItsTile(ClientWorld& world, Cid cid) {
    const MapCell* cell = nullptr;
    if (IsMovable(cid)) {
        const ClientMovable* movable = world.GetMovable(KindOf(cid), cid.index);
        if (!movable || !movable->OnMap()) return std::nullopt;
        cell = world.GetMapCell(movable->x, movable->y, movable->z);
    } else if (cid.kind == CidKind::kTurf || cid.kind == CidKind::kTurfIndex) {
        const std::optional<CidCoords> tile = GetCidCoords(world, cid);
        if (!tile) return std::nullopt;
        cell = world.GetMapCell(tile->x, tile->y, tile->z);
    }
    // Kinds that are neither movable nor turf have set no cell and leave here too.
    if (!cell) return std::nullopt;
    // The count runs on through both lists: on a tile with two known mobs and one known obj, the
    // obj has place 2 and the turf place 3.
    size_t place = 0;
    // Ids that the client has no record of are not listed, so they take no place.
    const auto find = [&](MovableKind kind, const std::vector<uint32_t>& ids, CidKind listed) -> bool {
        for (uint32_t id : ids) {
            if (!world.GetMovable(kind, id)) continue;
            if (cid.kind == listed && cid.index == id) return true;
            ++place;
        }
        return false;
    };
    // The || stops at the first match, which leaves the count at the atom's own place. The mobs
    // must be searched first.
    if (find(MovableKind::kMob, cell->mobs, CidKind::kMob) || find(MovableKind::kObj, cell->objs, CidKind::kObj)) {
        return place;
    }
    // No movable matched, so the count now covers everything above the turf.
    if (!IsMovable(cid) && cell->turf != kNoClientId) return place;
    return std::nullopt;
}

}  // namespace

// Gives 1 when a is nearer or listed earlier, -1 when b is, and 0 for a tie. The tests run from
// distance to held order to place on the tile, and the first difference decides.
int CompareVerbSources(ClientWorld& world, Cid a, Cid b) {
    const int8_t da = GetCidOrderDistance(world, a, 1), db = GetCidOrderDistance(world, b, 1);
    if (da != db) return da < db ? 1 : -1;
    if (da < 0) {
        // Among negative distances the client ranks below everything else, and the player's own
        // mob below what remains, so a carried object is preferred to both.
        if ((a.kind == CidKind::kClientObject) != (b.kind == CidKind::kClientObject)) {
            return a.kind == CidKind::kClientObject ? -1 : 1;
        }
        if (IsPlayerMob(world, a) != IsPlayerMob(world, b)) return IsPlayerMob(world, a) ? -1 : 1;
    }
    const auto position = [&world](Cid cid, bool held) -> size_t {
        const std::vector<uint32_t>& objs = held ? world.lists.playerObjs : world.lists.areaObjs;
        const std::vector<uint32_t>& mobs = held ? world.lists.playerMobs : world.lists.areaMobs;
        const std::vector<uint32_t>& list = cid.kind == CidKind::kObj ? objs : mobs;
        const auto at = std::find(list.begin(), list.end(), cid.index);
        if (!IsMovable(cid) || at == list.end()) return SIZE_MAX;
        // Objs come before mobs, so a mob's position starts after all objs: with three objs, the
        // second mob is at 3 + 1 = 4.
        return static_cast<size_t>(at - list.begin()) + (cid.kind == CidKind::kMob ? objs.size() : 0);
    };
    const size_t pa = position(a, da < 0), pb = position(b, da < 0);
    // List positions count when both atoms have one; if either is missing, the places on the tile
    // decide instead.
    if (pa != SIZE_MAX && pb != SIZE_MAX) return pa == pb ? 0 : pa < pb ? 1 : -1;
    // Held atoms stand on no tile of their own, so they end in a tie here.
    if (da < 0) return 0;
    // Of two that are as near, the one listed first on its tile: what the map shows on top of it.
    const std::optional<size_t> ta = PlaceOnItsTile(world, a), tb = PlaceOnItsTile(world, b);
    if (ta && tb && *ta != *tb) return *ta < *tb ? 1 : -1;
    return 0;
}

}  // namespace orvak::client
