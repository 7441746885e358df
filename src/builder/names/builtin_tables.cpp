/*
 * Holds constant tables of built-in procs and special names, and gives each owner a view of the
 * ones that belong to it. A table lists just what an owner adds itself; the rest comes from its
 * fallback, so a mob reaches the datum procs through movable, image and atom. Version needs and
 * world flags sit on the proc entries, put there by chained `Needs` and `Sets` calls. The arrays
 * have static storage, so the spans in a returned `BuiltinTable` stay valid for the whole run.
 */
#include "builder/names/builtin_tables.h"

namespace orvak::builder {
namespace {

using namespace fixed_names;

// Starts an entry with no needs and no flags. `Sets` and `Needs` each return a changed copy, so
// they can be chained in a constant expression. `Sets` adds to the flags already there, while
// `Needs` replaces both versions, and with one argument puts the client version at 0.
constexpr BuiltinProc Proc(FixedName name) {
    return {name};
}

constexpr BuiltinProc kDatumProcs[] = {
    Proc(kNew), Proc(kDel), Proc(kWrite), Proc(kRead), Proc(kTopic),
};

// The mouse procs from `kMouseEntered` on carry no flag here, though the client's entries of the
// same names do. The crossing procs need 512 for an owner that gets them from this table, such as
// a turf.
constexpr BuiltinProc kAtomProcs[] = {
    Proc(kClick).Sets(WorldFlag::kUsesClick),
    Proc(kDblClick).Sets(WorldFlag::kUsesDblClick),
    Proc(kMouseUp).Sets(WorldFlag::kUsesMouseUp),
    Proc(kMouseDown).Sets(WorldFlag::kUsesMouseDown),
    Proc(kMouseDrop).Sets(WorldFlag::kUsesMouseDrop),
    Proc(kMouseDrag).Sets(WorldFlag::kUsesMouseDrag),
    Proc(kMouseEntered),
    Proc(kMouseExited),
    Proc(kMouseMove),
    Proc(kMouseWheel),
    Proc(kEnter),
    Proc(kEntered),
    Proc(kStat),
    Proc(kExit),
    Proc(kExited),
    Proc(kCross).Needs(512),
    Proc(kCrossed).Needs(512),
    Proc(kUncross).Needs(512),
    Proc(kUncrossed).Needs(512),
};

// Movables and mobs get these too, as their fallback passes through the image. The crossing procs
// are listed again with 490, so that these owners meet the lower need before the 512 of the atom
// table.
constexpr BuiltinProc kImageProcs[] = {
    Proc(kBump),
    Proc(kMove),
    Proc(kCross).Needs(490),
    Proc(kCrossed).Needs(490),
    Proc(kUncross).Needs(490),
    Proc(kUncrossed).Needs(490),
};

constexpr BuiltinProc kMobProcs[] = {
    Proc(kLogin),
    Proc(kLogout),
};

// Entering and leaving share one flag, `kUsesMouseEntered`. `kMouseMove` sets that flag and one in
// the second set, which works because the two `Sets` overloads write to different fields.
constexpr BuiltinProc kClientProcs[] = {
    Proc(kNorth),
    Proc(kSouth),
    Proc(kEast),
    Proc(kWest),
    Proc(kNortheast),
    Proc(kNorthwest),
    Proc(kSoutheast),
    Proc(kSouthwest),
    Proc(kCenter),
    Proc(kClick).Sets(WorldFlag::kUsesClick),
    Proc(kDblClick).Sets(WorldFlag::kUsesDblClick),
    Proc(kMouseUp).Sets(WorldFlag::kUsesMouseUp),
    Proc(kMouseDown).Sets(WorldFlag::kUsesMouseDown),
    Proc(kMouseDrop).Sets(WorldFlag::kUsesMouseDrop),
    Proc(kMouseDrag).Sets(WorldFlag::kUsesMouseDrag),
    Proc(kMouseEntered).Sets(WorldFlag::kUsesMouseEntered),
    Proc(kMouseExited).Sets(WorldFlag::kUsesMouseEntered),
    Proc(kMouseMove).Sets(WorldFlag::kUsesMouseEntered).Sets(SecondWorldFlag::kUsesMouseMove),
    Proc(kMouseWheel).Sets(SecondWorldFlag::kUsesMouseWheel),
    Proc(kMove),
    Proc(kNew),
    Proc(kDel),
    Proc(kStat),
    Proc(kImport),
    Proc(kExport),
    Proc(kTopic),
    Proc(kSendPage),
    Proc(kCommand).Sets(WorldFlag::kUsesCommand),
    Proc(kAllowUpload).Needs(430),
    Proc(kSoundQuery).Needs(513, 513),
    Proc(kMeasureText).Needs(513, 513),
    Proc(kRenderIcon).Needs(515, 515),
    Proc(kGetApi).Needs(514),
    Proc(kSetApi).Needs(514),
};

constexpr BuiltinProc kWorldProcs[] = {
    Proc(kNew),
    Proc(kDel),
    Proc(kRepop),
    Proc(kReboot),
    Proc(kImport),
    Proc(kExport),
    Proc(kTopic),
    Proc(kGetConfig),
    Proc(kSetConfig),
    Proc(kOpenPort),
    Proc(kIsBanned),
    Proc(kGetScores).Needs(437),
    Proc(kSetScores).Needs(437),
    Proc(kGetMedal).Needs(437),
    Proc(kSetMedal).Needs(437),
    Proc(kClearMedal).Needs(438),
    Proc(kGetCredits).Needs(503),
    Proc(kPayCredits).Needs(503),
    Proc(kAddCredits).Needs(503),
    Proc(kError).Needs(508),
    Proc(kProfile).Needs(513),
    Proc(kTick).Needs(515),
};

constexpr BuiltinProc kSavefileProcs[] = {
    Proc(kNew), Proc(kDel), Proc(kExportText), Proc(kImportText), Proc(kLock), Proc(kUnlock), Proc(kFlush).Needs(510),
};

constexpr BuiltinProc kListProcs[] = {
    Proc(kAdd),
    Proc(kRemove),
    Proc(kRemoveAll).Needs(515),
    Proc(kFind),
    Proc(kCopy),
    Proc(kCut),
    Proc(kSwap),
    Proc(kInsert),
    Proc(kJoin).Needs(510),
    Proc(kSplice).Needs(514),
};

// `world` carries its own type, so a path can go on from it; `null` has a code and the const flag
// but no type.
constexpr SpecialName kGlobalNames[] = {
    {Symbol::kWorld, VarCode::kWorld, {VarFlag::kConst, VarFlag::kWorld}, Symbol::kWorld},
    {Symbol::kNull, VarCode::kNull, VarFlag::kConst},
};

// `src` has no type in its entry, as that depends on where the proc is defined. `usr` has the type
// `/mob` in any proc.
constexpr SpecialName kProcNames[] = {
    {Symbol::kSrc, VarCode::kSrc},
    {Symbol::kUsr, VarCode::kUsr, VarFlag::kMob, Symbol::kMob},
    {Symbol::kArgs, VarCode::kArgs, VarFlag::kList},
};

constexpr SpecialName kSettings[] = {
    {Symbol::kName, VarCode::kSetName},
    {Symbol::kDesc, VarCode::kSetDesc},
    {Symbol::kPublic, VarCode::kSetPublic},
    {Symbol::kHidden, VarCode::kSetHidden},
    {Symbol::kWaitfor, VarCode::kSetWaitfor},
    {Symbol::kCategory, VarCode::kSetCategory},
    {Symbol::kInvisibility, VarCode::kSetInvisibility},
    {Symbol::kPopupMenu, VarCode::kSetPopupMenu},
    {Symbol::kBackground, VarCode::kSetBackground},
    {Symbol::kInstant, VarCode::kSetInstant},
};

// These names have no variable code, unlike the entries for the same names in `kSettings`, which
// serve a `set` block.
constexpr FixedName kSettingVars[] = {kName, kDesc, kCategory, kInvisibility};

}  // namespace

// Fields left out of an initializer keep their defaults: empty spans, no row owner and no
// fallback. The fallbacks must not form a cycle, or following them would not end.
BuiltinTable GetBuiltinTable(BuiltinOwner owner) {
    switch (owner) {
        case BuiltinOwner::kDatum: return {.varOwner = VarOwner::kDatum, .procs = kDatumProcs};
        case BuiltinOwner::kAtom:
            return {.varOwner = VarOwner::kAtom, .procs = kAtomProcs, .fallback = BuiltinOwner::kDatum};
        case BuiltinOwner::kImage:
            // Image and movable use the same rows of built-in vars; `isImage` is what tells the
            // two tables apart.
            return {
                .varOwner = VarOwner::kMovable, .isImage = true, .procs = kImageProcs, .fallback = BuiltinOwner::kAtom};
        case BuiltinOwner::kMovable: return {.varOwner = VarOwner::kMovable, .fallback = BuiltinOwner::kImage};
        case BuiltinOwner::kMob:
            return {.varOwner = VarOwner::kMob, .procs = kMobProcs, .fallback = BuiltinOwner::kMovable};
        case BuiltinOwner::kTurf: return {.varOwner = VarOwner::kTurf, .fallback = BuiltinOwner::kAtom};
        case BuiltinOwner::kClient: return {.varOwner = VarOwner::kClient, .procs = kClientProcs};
        case BuiltinOwner::kWorld: return {.varOwner = VarOwner::kWorld, .procs = kWorldProcs};
        case BuiltinOwner::kSavefile: return {.varOwner = VarOwner::kSavefile, .procs = kSavefileProcs};
        case BuiltinOwner::kList: return {.varOwner = VarOwner::kList, .procs = kListProcs};
        case BuiltinOwner::kGlobal: return {.specialNames = kGlobalNames};
        case BuiltinOwner::kProc: return {.specialNames = kProcNames, .fallback = BuiltinOwner::kGlobal};
        // Leads on to the names of a proc body and from there to the globals, so a setting wins
        // over a name further out.
        case BuiltinOwner::kSetBlock: return {.specialNames = kSettings, .fallback = BuiltinOwner::kProc};
        case BuiltinOwner::kSettingVars: return {.plainVars = kSettingVars};
    }
    // Reached only with a value outside the enumeration; the empty table then has no names and no
    // fallback.
    return {};
}

}  // namespace orvak::builder
