/*
 * Describes the built-in vars in one constant table and answers questions about them from it:
 * which var a name in compiled code means, what a var starts as, how it is stored, and which names
 * a list shows at a given version. The compiler's search and the listings work on sorted copies,
 * built on first use and not changed afterwards. The questions about starts and storing go by name
 * alone and take the first row that fits, so they depend on the order of the table.
 */
#include "world_format/records/builtin_vars.h"

#include <algorithm>
#include <bit>
#include <ranges>
#include <utility>
#include <vector>

#include "world_format/values/direction.h"

namespace orvak {
namespace {

using namespace fixed_names;
using enum VarTrait;

constexpr float kOpaque = 255;
constexpr float kFloatPlane = -32767;

// These tables give a var a start that depends on the root type. Their entries share no order from
// special to general: kDensities has the mob before the atom, while kLayers has the atom before
// the movable and the mob.
constexpr TypeDefault kLuminosities[] = {{RootType::kArea, 1}, {RootType::kAtom, 0}};
constexpr TypeDefault kDensities[] = {{RootType::kMob, 1}, {RootType::kAtom, 0}};
// The client's and the world's rows name the same table, here and for the frames per second. A
// lookup by name alone therefore yields the entries for both, whichever of the two rows it stops
// at.
constexpr TypeDefault kTickLags[] = {{RootType::kWorld, 1}, {RootType::kClient, 0}};
constexpr TypeDefault kFramesPerSecond[] = {{RootType::kWorld, 10}, {RootType::kClient, 0}};
constexpr TypeDefault kLayers[] = {
    {RootType::kArea, 1}, {RootType::kAtom, 2}, {RootType::kMovable, 3}, {RootType::kMob, 4}, {RootType::kImage, 5}};

// These sets say in which lists a row's name appears, which is separate from who owns the var.
// Atom(kLoc), for one, is owned by atoms but listed for turfs.
constexpr VarLists kInAtoms = VarList::kAtom;
constexpr VarLists kInTurfs = VarList::kTurf;
constexpr VarLists kInMobs = VarList::kMob;
constexpr VarLists kInClients = VarList::kClient;
constexpr VarLists kInWorld = VarList::kWorld;
constexpr VarLists kInDatums = VarList::kDatum;
constexpr VarLists kInSavefiles = VarList::kSavefile;
constexpr VarLists kInLists = VarList::kList;
// Leaving images out of a listing does not hide a var from compiled code. Movable(kBounds) is not
// listed for images, yet FindBuiltinVar still returns it for one; the trait kMovablesOnly is what
// makes it refuse.
constexpr VarLists kInMovables{VarList::kObj, VarList::kMob};
// For names that mobs show later than objs and images do. Such a row has two listings, as in
// Movable(kScreenLoc), where mobs get theirs from 448.
constexpr VarLists kInObjsAndImages{VarList::kObj, VarList::kImage};
constexpr VarLists kInMovablesAndImages{VarList::kObj, VarList::kMob, VarList::kImage};

// Starts a row with its owner and name; the calls chained to it in the table add the rest. The
// datum rows for the type, the parent type, the tag and the vars are listed under kDatum, a list
// of its own that the other lists do not include.
constexpr BuiltinVar Datum(FixedName name) {
    return {VarOwner::kDatum, name};
}
// Atoms repeat four names of datums as rows with kListedOnly, which gives these names their place
// in the atom list. FindBuiltinVar skips such rows: asked for kType with the owner kAtom it
// returns null, and the row that compiled code can find is the datum's.
constexpr BuiltinVar Atom(FixedName name) {
    return {VarOwner::kAtom, name};
}
constexpr BuiltinVar Turf(FixedName name) {
    return {VarOwner::kTurf, name};
}
// A movable has its own rows for kLoc, kX, kY and kZ beside those of atoms, because the traits
// differ: the atom's are read-only and these are not. A search must therefore name the right
// owner, as a row of one owner never stands in for that of another.
constexpr BuiltinVar Movable(FixedName name) {
    return {VarOwner::kMovable, name};
}
constexpr BuiltinVar Mob(FixedName name) {
    return {VarOwner::kMob, name};
}
// The client's rows for kVars, kType, kParentType and kTag have no listing, since the datum list
// supplies these names. They are there so that a search with the owner kClient finds them.
// Savefiles and lists have such rows for the same reason.
constexpr BuiltinVar Client(FixedName name) {
    return {VarOwner::kClient, name};
}
// A listing's version says from when the name is shown and nothing more. World(kFps) is listed
// from 490 but has no Needs, and World(kChannel) has no listing at all, so compiled code can find
// it while ListedVarNames leaves it out.
constexpr BuiltinVar World(FixedName name) {
    return {VarOwner::kWorld, name};
}
// Rows that share a name agree on start and storage across owners: kDir starts as south and is
// saved for atoms, clients and savefiles alike. A new row for a name already in the table has to
// keep to this, because the lookups by name alone would read the earlier row and ignore a
// different value here.
constexpr BuiltinVar Savefile(FixedName name) {
    return {VarOwner::kSavefile, name};
}
constexpr BuiltinVar List(FixedName name) {
    return {VarOwner::kList, name};
}

// Within a list, the names of one version stand in the order of these rows; a new var goes at the end of its owner's
// run, and a row is never moved, since scripts see the order.
constexpr BuiltinVar kBuiltinVars[] = {
    // Datums; clients, savefiles and lists show the listed four after their own
    Datum(kTag).Saved().Listed(kInDatums),
    Datum(kType).With(kReadOnly).TypeWide().Listed(kInDatums),
    Datum(kParentType).With(kReadOnly).TypeWide().Listed(kInDatums),
    Datum(kVars).With({kReadOnly, kHoldsList}).TypeWide().Listed(kInDatums),
    Datum(kQxInterface).With(kReadOnly),
    Datum(kPublic).With(kReadOnly),

    // Atoms
    Atom(kType).With(kListedOnly).TypeWide().Listed(kInAtoms),
    Atom(kParentType).With(kListedOnly).TypeWide().Listed(kInAtoms),
    Atom(kTag).With(kListedOnly).Saved().Listed(kInAtoms),
    Atom(kName).Saved().Listed(kInAtoms),
    Atom(kDesc).StartsEmpty().Saved().Listed(kInAtoms),
    Atom(kSuffix).StartsEmpty().Saved().Listed(kInAtoms),
    Atom(kText).Saved().Listed(kInAtoms),
    Atom(kIcon).Clears(WorldFlag::kNoIcons).StartsNull().Saved().Listed(kInAtoms),
    Atom(kIconState).StartsEmpty().Saved().Listed(kInAtoms),
    Atom(kOverlays).With(kHoldsList).Clears(WorldFlag::kNoIcons).StartsNull().Saved().Listed(kInAtoms),
    Atom(kUnderlays).With(kHoldsList).Clears(WorldFlag::kNoIcons).StartsNull().Saved().Listed(kInAtoms),
    Atom(kDir).Starts(orvak::kSouth).Saved().Listed(kInAtoms),
    Atom(kVisibility).With(kListedOnly).Temporary().Listed(kInAtoms),
    Atom(kLuminosity).StartsByType(kLuminosities).Saved().Listed(kInAtoms),
    Atom(kOpacity).Starts(0).Saved().Listed(kInAtoms),
    Atom(kDensity).StartsByType(kDensities).Saved().Listed(kInAtoms),
    Atom(kLayer).StartsByType(kLayers).Saved().Listed(kInAtoms),
    Atom(kGender).StartsNeuter().Saved().Listed(kInAtoms),
    Atom(kMouseOverPointer).With(kUnsaved).StartsNull().Temporary().Listed(kInAtoms),
    Atom(kMouseDragPointer).With(kUnsaved).StartsNull().Temporary().Listed(kInAtoms),
    Atom(kMouseDropPointer).With(kUnsaved).StartsNull().Temporary().Listed(kInAtoms),
    Atom(kMouseDropZone).Starts(0).Saved().Listed(kInAtoms),
    Atom(kVerbs).With(kHoldsList).Temporary().Listed(kInAtoms, 311),
    Atom(kVars).With(kListedOnly).TypeWide().Listed(kInAtoms, 311),
    Atom(kContents).With(kHoldsList).Saved().Listed(kInAtoms, 311),
    Atom(kInvisibility).Starts(0).Saved().Listed(kInAtoms, 318),
    Atom(kInfraLuminosity).Starts(0).Saved().Listed(kInAtoms, 318),
    Atom(kPixelX).Starts(0).Saved().Listed(kInAtoms, 318),
    Atom(kPixelY).Starts(0).Saved().Listed(kInAtoms, 318),
    Atom(kMouseOpacity).Starts(1).Listed(kInAtoms, 318),
    Atom(kPixelZ).Needs(455, 455).Starts(0).Saved().Listed(kInAtoms, 455),
    Atom(kOverride).Needs(482, 482).Starts(0).Listed(kInAtoms, 482),
    Atom(kMaptext).Needs(494, 494).StartsEmpty().Saved().Listed(kInAtoms, 494),
    Atom(kMaptextWidth).Needs(494, 494).Starts(0).Saved().Listed(kInAtoms, 494),
    Atom(kMaptextHeight).Needs(494, 494).Starts(0).Saved().Listed(kInAtoms, 494),
    Atom(kTransform).Holds(HeldType::kMatrix).Needs(500, 500).StartsNull().Saved().Listed(kInAtoms, 500),
    Atom(kAlpha).Needs(500, 500).Starts(kOpaque).Saved().Listed(kInAtoms, 500),
    Atom(kColor).Needs(500, 500).StartsNull().Saved().Listed(kInAtoms, 500),
    Atom(kBlendMode).Needs(501, 501).Starts(0).Saved().Listed(kInAtoms, 501),
    Atom(kAppearance).With(kUnsaved).Holds(HeldType::kImage).Needs(508).Temporary(508).Listed(kInAtoms, 508),
    Atom(kMaptextX).Needs(508, 508).Starts(0).Saved().Listed(kInAtoms, 508),
    Atom(kMaptextY).Needs(508, 508).Starts(0).Saved().Listed(kInAtoms, 508),
    Atom(kPlane).Needs(509, 509).Starts(kFloatPlane).Saved().Listed(kInAtoms, 509),
    Atom(kAppearanceFlags).Needs(509, 509).Starts(0).Saved().Listed(kInAtoms, 509),
    Atom(kPixelW).Needs(511, 511).Starts(0).Saved(511).Listed(kInAtoms, 511),
    Atom(kFilters).With(kHoldsList).Needs(512, 512).Saved(512).Listed(kInAtoms, 512),
    Atom(kRenderSource).Needs(513, 513).StartsEmpty().Saved(513).Listed(kInAtoms, 513),
    Atom(kRenderTarget).Needs(513, 513).StartsEmpty().Saved(513).Listed(kInAtoms, 513),
    Atom(kLoc).With({kHoldsAtom, kReadOnly}).Holds(HeldType::kAtom).Temporary().Listed(kInTurfs),
    Atom(kX).With(kReadOnly).Starts(0).Temporary().Listed(kInTurfs),
    Atom(kY).With(kReadOnly).Starts(0).Temporary().Listed(kInTurfs),
    Atom(kZ).With(kReadOnly).Starts(0).Temporary().Listed(kInTurfs),

    // Turfs
    Turf(kVisContents).With(kHoldsList).Needs(512, 512).Saved(512).Listed(kInTurfs, 512),
    Turf(kVisLocs).With({kUnsaved, kHoldsList}).Needs(512, 512).Temporary(512).Listed(kInTurfs, 512),
    Turf(kVisFlags).Needs(513, 513).Starts(0).Saved(513).Listed(kInTurfs, 513),

    // Movables, and images but for those of movables only
    Movable(kAnimateMovement).Starts(1).Listed(kInObjsAndImages).Listed(kInMobs, 448),
    Movable(kLoc).With(kHoldsAtom).Holds(HeldType::kAtom).Temporary().Listed(kInMovablesAndImages),
    Movable(kX).Starts(0).Temporary().Listed(kInMovablesAndImages),
    Movable(kY).Starts(0).Temporary().Listed(kInMovablesAndImages),
    Movable(kZ).Starts(0).Temporary().Listed(kInMovablesAndImages),
    Movable(kScreenLoc).StartsEmpty().Saved().Listed(kInObjsAndImages).Listed(kInMobs, 448),
    Movable(kPixelStepSize).Starts(0).Temporary(490).Saved().Listed(kInMovablesAndImages, 318),
    Movable(kBounds).Needs(490).Saved().Listed(kInMovables, 490),
    Movable(kLocs).With({kReadOnly, kUnsaved, kHoldsList}).Needs(490).Temporary().Listed(kInMovables, 490),
    Movable(kStepX).Needs(490).Starts(0).Saved().Listed(kInMovables, 490),
    Movable(kStepY).Needs(490).Starts(0).Saved().Listed(kInMovables, 490),
    Movable(kStepSize).Needs(490).Saved().Listed(kInMovables, 490),
    Movable(kBoundX).Needs(490).Starts(0).Temporary().Listed(kInMovables, 490),
    Movable(kBoundY).Needs(490).Starts(0).Temporary().Listed(kInMovables, 490),
    Movable(kBoundWidth).Needs(490).Temporary().Listed(kInMovables, 490),
    Movable(kBoundHeight).Needs(490).Temporary().Listed(kInMovables, 490),
    Movable(kGlideSize).Needs(490).Starts(0).Saved().Listed(kInMovablesAndImages, 490),
    Movable(kVisContents).With(kHoldsList).Needs(512, 512).Saved(512).Listed(kInMovablesAndImages, 512),
    Movable(kVisLocs)
        .With({kUnsaved, kHoldsList, kMovablesOnly})
        .Needs(512, 512)
        .Temporary(512)
        .Listed(kInMovables, 512),
    Movable(kVisFlags).With(kMovablesOnly).Needs(513, 513).Starts(0).Saved(513).Listed(kInMovables, 513),
    Movable(kParticles)
        .With(kMovablesOnly)
        .Holds(HeldType::kParticles)
        .Needs(514, 514)
        .StartsNull()
        .Temporary(514)
        .Listed(kInMovables, 514),

    // Mobs
    Mob(kSight).Starts(0).Saved().Listed(kInMobs),
    Mob(kClient).With(kHoldsClient).Holds(HeldType::kClient).Listed(kInMobs),
    Mob(kGroup).With({kHoldsList, kHoldsMob}).Temporary().Listed(kInMobs),
    Mob(kCkey).Temporary().Listed(kInMobs),
    Mob(kKey).Saved().Listed(kInMobs),
    Mob(kSeeInDark).Starts(0).Saved().Listed(kInMobs, 311),
    Mob(kSeeInvisible).Starts(0).Saved().Listed(kInMobs, 311),
    Mob(kSeeInfrared).Starts(0).Saved().Listed(kInMobs, 311),

    // Clients
    Client(kMob).With(kHoldsMob).Holds(HeldType::kMob).Listed(kInClients),
    Client(kEye).Listed(kInClients),
    Client(kLazyEye).Clears(WorldFlag::kDefaultLazyEye).Listed(kInClients),
    Client(kPreloadRsc).Listed(kInClients),
    Client(kCommandText).Listed(kInClients),
    Client(kCommandPrompt).Listed(kInClients),
    Client(kAuthenticate).With(kReadOnly).Starts(1).Listed(kInClients),
    Client(kMousePointerIcon).StartsNull().Listed(kInClients),
    Client(kScreen).With({kDisplayList, kHoldsList}).Listed(kInClients),
    Client(kView).Listed(kInClients),
    Client(kImages).With({kDisplayList, kHoldsList}).Listed(kInClients),
    Client(kPerspective).Starts(0).Listed(kInClients),
    Client(kVirtualEye).Listed(kInClients),
    Client(kEdgeLimit).StartsNull().Listed(kInClients),
    Client(kPixelX).Needs(415, 415).Starts(0).Saved().Listed(kInClients),
    Client(kPixelY).Needs(415, 415).Starts(0).Saved().Listed(kInClients),
    Client(kControlFreak).Needs(415, 415).Starts(0).Listed(kInClients),
    Client(kPixelZ).Needs(455, 455).Starts(0).Saved().Listed(kInClients),
    Client(kAddress).With(kReadOnly).Listed(kInClients, 480),
    Client(kOrvakVersion).With(kReadOnly).Listed(kInClients, 480),
    Client(kCgi).Holds(HeldType::kCgi).Listed(kInClients, 480),
    Client(kCkey).Temporary().Listed(kInClients, 480),
    Client(kComputerId).With(kReadOnly).Listed(kInClients, 480),
    Client(kDir).Starts(orvak::kSouth).Saved().Listed(kInClients, 480),
    Client(kGender).With(kReadOnly).StartsNeuter().Saved().Listed(kInClients, 480),
    Client(kInactivity).With(kReadOnly).Listed(kInClients, 480),
    Client(kKey).Saved().Listed(kInClients, 480),
    Client(kPixelStepSize).Starts(0).Temporary(490).Saved().Listed(kInClients, 480),
    Client(kScript).StartsNull().Listed(kInClients, 480),
    Client(kShowMap).Listed(kInClients, 480),
    Client(kShowPopupMenus).Listed(kInClients, 480),
    Client(kShowVerbPanel).Listed(kInClients, 480),
    Client(kStatobj).Listed(kInClients, 480),
    Client(kStatpanel).Listed(kInClients, 480),
    Client(kVerbs).With(kHoldsList).Temporary().Listed(kInClients, 480),
    Client(kConnection).With(kReadOnly).Needs(487).Listed(kInClients, 487),
    Client(kGlideSize).Needs(490).Starts(0).Saved().Listed(kInClients, 490),
    Client(kBounds).With(kReadOnly).Needs(509).Saved().Listed(kInClients, 509),
    Client(kBoundX).With(kReadOnly).Needs(509).Starts(0).Temporary().Listed(kInClients, 509),
    Client(kBoundY).With(kReadOnly).Needs(509).Starts(0).Temporary().Listed(kInClients, 509),
    Client(kBoundWidth).With(kReadOnly).Needs(509).Temporary().Listed(kInClients, 509),
    Client(kBoundHeight).With(kReadOnly).Needs(509).Temporary().Listed(kInClients, 509),
    Client(kColor).Needs(509, 509).StartsNull().Saved().Listed(kInClients, 509),
    Client(kPixelW).Needs(511, 511).Starts(0).Saved(511).Listed(kInClients, 511),
    Client(kTickLag).Needs(511, 511).StartsByType(kTickLags).Listed(kInClients, 511),
    Client(kFps).Needs(511, 511).StartsByType(kFramesPerSecond).Listed(kInClients, 511),
    Client(kOrvakBuild).With(kReadOnly).Needs(512).Listed(kInClients, 512),
    Client(kVars).With({kReadOnly, kHoldsList}).TypeWide(),
    Client(kDefaultVerbCategory),
    Client(kType).With(kReadOnly).TypeWide(),
    Client(kParentType).With(kReadOnly).TypeWide(),
    Client(kTag).Saved(),
    Client(kTimezone).With(kReadOnly).Needs(514, 514),
    Client(kShowBanner),
    Client(kMacroMode),

    // The world
    World(kAddress).Listed(kInWorld),
    World(kArea).With(kReadOnly).Listed(kInWorld),
    World(kOrvakVersion).With(kReadOnly).Listed(kInWorld),
    World(kCacheLifespan).With(kReadOnly).Listed(kInWorld),
    World(kContents).With({kReadOnly, kHoldsList}).Saved().Listed(kInWorld),
    World(kCpu).With(kReadOnly).Sets(WorldFlag::kUsesCpu).Listed(kInWorld),
    World(kHub).Listed(kInWorld),
    World(kHubPassword).Listed(kInWorld),
    World(kInternetAddress).Listed(kInWorld),
    World(kLog).Listed(kInWorld),
    World(kLoopChecks).Listed(kInWorld),
    World(kMaxx).Listed(kInWorld),
    World(kMaxy).Listed(kInWorld),
    World(kMaxz).Listed(kInWorld),
    World(kMob).Listed(kInWorld),
    World(kName).Saved().Listed(kInWorld),
    World(kParams).With(kHoldsList).Listed(kInWorld),
    World(kPort).With(kReadOnly).Listed(kInWorld),
    World(kRealtime).With(kReadOnly).Listed(kInWorld),
    World(kSleepOffline).Listed(kInWorld),
    World(kStatus).Listed(kInWorld),
    World(kSystemType).With(kReadOnly).Listed(kInWorld),
    World(kTickLag).StartsByType(kTickLags).Listed(kInWorld),
    World(kTime).Listed(kInWorld),
    World(kTurf).With(kReadOnly).Listed(kInWorld),
    World(kUrl).With(kReadOnly).Listed(kInWorld),
    World(kVersion).Listed(kInWorld),
    World(kView).With(kReadOnly).Listed(kInWorld),
    World(kVisibility).Temporary().Listed(kInWorld),
    World(kTimeofday).With(kReadOnly).Listed(kInWorld, 341),
    World(kHost).With(kReadOnly).Listed(kInWorld, 400),
    World(kGameState).Needs(432).Listed(kInWorld, 432),
    World(kIconSize).With(kReadOnly).Needs(455, 455).Listed(kInWorld, 455),
    World(kMapFormat).With(kReadOnly).Needs(455, 455).Listed(kInWorld, 455),
    World(kFps).StartsByType(kFramesPerSecond).Listed(kInWorld, 490),
    World(kReachable).With(kReadOnly).Needs(502).Listed(kInWorld, 502),
    World(kTickUsage).With(kReadOnly).Needs(510).Listed(kInWorld, 510),
    World(kOrvakBuild).With(kReadOnly).Needs(512).Listed(kInWorld, 512),
    World(kMovementMode).With(kReadOnly).Needs(514),
    World(kMapCpu).With(kReadOnly).Needs(514),
    World(kVars).With({kReadOnly, kHoldsList}).Needs(512).TypeWide(),
    World(kDomain).With(kReadOnly),
    World(kProcess).With(kReadOnly).Needs(515),
    World(kChannel),
    World(kTimezone).With(kReadOnly).Needs(514),
    World(kExecutor),

    // Savefiles
    Savefile(kCd).Saved().Listed(kInSavefiles),
    Savefile(kName).Saved().Listed(kInSavefiles),
    Savefile(kEof).Saved().Listed(kInSavefiles),
    Savefile(kDir).With(kHoldsList).Starts(orvak::kSouth).Saved().Listed(kInSavefiles),
    Savefile(kVars).With({kReadOnly, kHoldsList}).TypeWide(),
    Savefile(kOrvakVersion).Needs(515),
    Savefile(kOrvakBuild).Needs(515),
    Savefile(kType).With(kReadOnly).TypeWide(),
    Savefile(kParentType).With(kReadOnly).TypeWide(),
    Savefile(kTag).Saved(),

    // Lists
    List(kLen).Listed(kInLists),
    List(kVars).With({kReadOnly, kHoldsList}).TypeWide(),
    List(kType).With(kReadOnly).TypeWide(),
    List(kParentType).With(kReadOnly).TypeWide(),
    List(kTag).Saved(),
};

// Takes kList for the highest bit of VarList, so its bit number plus one is the number of lists. A
// list added above it must take its place here, or ListedNamesOf would index past the end of its
// array.
constexpr size_t kVarListCount = std::countr_zero(ToUnderlying(VarList::kList)) + 1;

// A name and the first world version whose list shows it. The version is kept so that one sorted
// list can serve worlds of different versions.
struct ListedName {
    StringId name;
    uint16_t since;
};

/// A list's names, ordered for every version at once.
std::vector<ListedName> OrderListedNames(VarList list) {
    std::vector<ListedName> names;
    // Gathers the names in table order. A name is added once for each listing of the row that has
    // this list, so two listings of one row must not share a list, or the name would appear twice.
    for (const BuiltinVar& var : kBuiltinVars) {
        for (const VarListing& listing : var.listings) {
            if (listing.lists.Has(list)) names.push_back({var.name, listing.since});
        }
    }
    // Later additions go to the end, and a stable sort keeps table order within one version. In
    // the mob list kSeeInDark (311) thus comes before kAnimateMovement (448), although its row
    // stands further down. The names for an older version are always the first part of those for a
    // newer one.
    std::ranges::stable_sort(names, {}, &ListedName::since);
    return names;
}

// Expects exactly one list, not a set of them, as its bit number is the index. The reference stays
// valid until the program ends.
const std::vector<ListedName>& ListedNamesOf(VarList list) {
    // Built for all lists on the first call. The language runs the initialiser of a local static
    // once, even when several threads arrive together.
    static const std::array<std::vector<ListedName>, kVarListCount> kOrdered = [] {
        std::array<std::vector<ListedName>, kVarListCount> ordered;
        // Bit number and index are the same here, which the countr_zero below relies on: the list
        // with value 1 << 3 is stored at index 3.
        for (size_t bit = 0; bit < ordered.size(); ++bit)
            ordered[bit] = OrderListedNames(static_cast<VarList>(1u << bit));
        return ordered;
    }();
    return kOrdered[std::countr_zero(ToUnderlying(list))];
}

}  // namespace

// Gives the rows in table order, with the kListedOnly ones among them, so a caller that wants what
// compiled code can find has to skip those or use FindBuiltinVar.
std::span<const BuiltinVar> BuiltinVars() {
    return kBuiltinVars;
}

// Returns null when the owner has no such var of its own. A row that is found lies in the constant
// table, so the pointer stays valid and callers do not own it.
const BuiltinVar* FindBuiltinVar(VarOwner owner, StringId name, bool isImage) {
    // The rows that compiled code finds, by owner and name: the compiler asks for every name that it looks up.
    static const std::vector<const BuiltinVar*> kFound = [] {
        std::vector<const BuiltinVar*> rows;
        for (const BuiltinVar& var : kBuiltinVars) {
            if (!var.traits.Has(kListedOnly)) rows.push_back(&var);
        }
        // The search below must compare by this same pair of owner and name, or it would run on
        // rows that are out of order for it.
        std::ranges::stable_sort(rows, {}, [](const BuiltinVar* var) { return std::pair(var->owner, var->name); });
        return rows;
    }();
    // Finds the first row that does not sort before the wanted pair. That may be another var or
    // the end, so the result is checked before use, and against the name as it was passed, not as
    // it was cast.
    const auto found = std::ranges::lower_bound(kFound, std::pair(owner, static_cast<FixedName>(name)), {},
                                                [](const BuiltinVar* var) { return std::pair(var->owner, var->name); });
    if (found == kFound.end() || (*found)->owner != owner || (*found)->name != name) return nullptr;
    // An image shares the rows of movables except for those marked kMovablesOnly. With the owner
    // kMovable, kParticles gives null for an image, while kLoc is found for both.
    return isImage && (*found)->traits.Has(kMovablesOnly) ? nullptr : *found;
}

// Looks at the name alone, so the answer is the same for all owners. A name without a known start,
// such as kCkey, gives an empty VarDefault, just like a name that is not built in.
VarDefault BuiltinVarDefaultOf(StringId name) {
    const auto known = std::ranges::find_if(
        kBuiltinVars, [name](const BuiltinVar& var) { return var.name == name && var.initial.IsKnown(); });
    return known == std::end(kBuiltinVars) ? VarDefault{} : known->initial;
}

// An empty result has three causes: the name is not built in, its rows say nothing about storing,
// as with kMouseOpacity, or the world is older than the versions that the row gives.
std::optional<VarStoring> BuiltinVarStoring(StringId name, uint32_t worldVersion) {
    // Rows without storage are passed over, and the first one with any decides. Later rows of that
    // name are not consulted, even if this one has nothing for the world's version.
    const auto row = std::ranges::find_if(
        kBuiltinVars, [name](const BuiltinVar& var) { return var.name == name && var.storage != VarStorage{}; });
    if (row == std::end(kBuiltinVars)) return std::nullopt;
    const VarStorage& storage = row->storage;
    // Comes first because it holds for any version, so the versions need no look.
    if (storage.typeWide) return VarStoring::kTypeWide;
    // kNoVersion means that the row has no such version. It is ruled out by itself, as the
    // comparison would treat it as an ordinary number.
    const auto since = [worldVersion](uint16_t version) { return version != kNoVersion && version <= worldVersion; };
    // Tested before the saved version because a row can have both. For kPixelStepSize a world of
    // version 500 gets kTemporary, since 490 has passed, although the row is also marked as saved;
    // below 490 the saved version decides.
    if (since(storage.temporarySince)) return VarStoring::kTemporary;
    if (since(storage.savedSince)) return VarStoring::kSaved;
    // Reached, for example, by kFilters in a world of version 511, as it is saved from 512 on.
    return std::nullopt;
}

// Gives the names of this one list and does not add those of related types: the result for kMob
// has kSight but not kIcon, which is in the atom list. A caller that wants the full set has to
// join several lists.
std::vector<StringId> ListedVarNames(VarList list, uint32_t worldVersion) {
    std::vector<StringId> names;
    for (const ListedName& listed : ListedNamesOf(list)) {
        // The version itself counts: at 500 the atom list has kTransform, listed from 500, but not
        // yet kBlendMode, listed from 501. Skipping names leaves the others in their order.
        if (listed.since <= worldVersion) names.push_back(listed.name);
    }
    return names;
}

}  // namespace orvak
