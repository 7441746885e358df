/*
 * Finds the built-in vars and procs that a name means for a given kind of owner, and gives them as
 * access steps. A lookup goes through the owner's table and then those it falls back to, and its
 * outcome is kept in a small cache in the compile's name tables. What a built-in needs of the
 * world is kept with it and noted in the database at each use, not just at the first. The last
 * functions map root types to owners and tell the values that built-in vars start with.
 */
#include "builder/names/builtin_names.h"

#include <algorithm>
#include <utility>

#include "builder/database/world_database.h"
#include "builder/names/builtin_tables.h"
#include "builder/names/fixed_name_symbols.h"
#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/containers/intern_index.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

/// The compiler's flag for each trait of a built-in var.
constexpr std::pair<VarTrait, VarFlags> kTraitFlags[] = {
    {VarTrait::kReadOnly, VarFlag::kConst},          {VarTrait::kUnsaved, VarFlag::kTmp},
    {VarTrait::kHoldsList, VarFlag::kList},          {VarTrait::kHoldsMob, VarFlag::kMob},
    {VarTrait::kHoldsClient, VarFlag::kClient},      {VarTrait::kHoldsAtom, kAtomFlags},
    {VarTrait::kDisplayList, VarFlag::kDisplayList},
};

// A held type without a row here has no type name, and `StepOf` then gives the value the root as
// its type.
constexpr std::pair<HeldType, Symbol> kHeldTypeNames[] = {
    {HeldType::kAtom, Symbol::kAtom},     {HeldType::kMob, Symbol::kMob},
    {HeldType::kClient, Symbol::kClient}, {HeldType::kImage, Symbol::kImage},
    {HeldType::kMatrix, Symbol::kMatrix}, {HeldType::kParticles, Symbol::kParticles},
    {HeldType::kCgi, Symbol::kCgi},
};

// Traits add up, so a var that is both read-only and unsaved gets `kConst` and `kTmp`. A trait
// without a row in the table adds nothing.
VarFlags FlagsOf(VarTraits traits) {
    VarFlags flags;
    for (const auto& [trait, flag] : kTraitFlags) {
        if (traits.Has(trait)) flags |= flag;
    }
    return flags;
}

Symbol TypeNameOf(HeldType type) {
    const auto* row = std::ranges::find(kHeldTypeNames, type, &std::pair<HeldType, Symbol>::first);
    return row == std::end(kHeldTypeNames) ? Symbol::kNone : row->second;
}

void Note(WorldDatabase& database, const BuiltinNeeds& needs) {
    database.RequireVersions(needs.server, needs.client);
    // Clearing comes before setting, so a flag that is in both sets ends up set.
    database.flags = database.flags.Without(needs.cleared) | needs.set;
    database.secondFlags |= needs.secondSet;
    // This is only ever switched on here: a later built-in that imports nothing leaves it as it
    // is.
    if (needs.importsFiles) database.settings.usesImport = true;
}

/// A step to a built-in, whose value has the root's child `typeName` as its type when the project has it.
AccessStep StepOf(SyntaxTree& tree, uint32_t id, VarFlags flags, Symbol typeName, NameKind kind) {
    SyntaxNode& root = tree.root;
    // A project may lack the type that a built-in holds. The step then has the root as its type,
    // the same as when no type is named, so its type is not null.
    SyntaxNode* type = typeName == Symbol::kNone ? nullptr : tree.FindChild(root, typeName);
    AccessStep step{id, flags | VarFlag::kBuiltin, type ? type : &root};
    step.flags.Set(VarFlag::kProc, kind == NameKind::kProc);
    // `kDatum` depends on the type having been found, not on the name alone: without a cgi type in
    // the project the flag stays off.
    step.flags.Set(VarFlag::kDatum, type && typeName == Symbol::kCgi);
    return step;
}

// `needs` is written only when the proc is found, so a miss leaves it as it was for the next
// table. `owner` is the owner of the table being searched, which may be a fallback of the one
// first asked for. That matters for `importsFiles`, which takes both the client's table and the
// name `kImport`.
std::optional<AccessStep> FindProc(SyntaxTree& tree, BuiltinOwner owner, const BuiltinTable& table, FixedName name,
                                   BuiltinNeeds& needs) {
    const auto proc = std::ranges::find(table.procs, name, &BuiltinProc::name);
    if (proc == table.procs.end()) return std::nullopt;
    needs = {.server = proc->serverNeeds,
             .client = proc->clientNeeds,
             .set = proc->setFlags,
             .secondSet = proc->setSecondFlags,
             .importsFiles = owner == BuiltinOwner::kClient && name == FixedName::kImport};
    return StepOf(tree, name, {}, Symbol::kNone, NameKind::kProc);
}

std::optional<AccessStep> FindVar(SyntaxTree& tree, const BuiltinTable& table, FixedName name, BuiltinNeeds& needs) {
    // A plain var has no traits, no held type and no needs, so it returns before `needs` is
    // touched.
    if (std::ranges::count(table.plainVars, name) > 0) return StepOf(tree, name, {}, Symbol::kNone, NameKind::kVar);
    // A table without a `varOwner` has no vars beyond its plain ones.
    const BuiltinVar* var = table.varOwner ? FindBuiltinVar(*table.varOwner, name, table.isImage) : nullptr;
    if (!var) return std::nullopt;
    needs = {
        .server = var->serverNeeds, .client = var->clientNeeds, .set = var->setFlags, .cleared = var->clearedFlags};
    return StepOf(tree, var->name, FlagsOf(var->traits), TypeNameOf(var->holds), NameKind::kVar);
}

// The step's id is the special code of the name, not a fixed name, and its flags come straight
// from the row. No needs are recorded for it.
std::optional<AccessStep> UseSpecialName(SyntaxTree& tree, const BuiltinTable& table, Symbol name) {
    const auto special = std::ranges::find(table.specialNames, name, &SpecialName::name);
    if (special == table.specialNames.end()) return std::nullopt;
    return StepOf(tree, ToUnderlying(special->code), special->flags, special->type, NameKind::kVar);
}

/// Of the owner's own table, without the one that it falls back to. `needs` is set for a built-in that has any.
std::optional<AccessStep> FindOwnBuiltin(SyntaxTree& tree, BuiltinOwner owner, Symbol name, NameKind kind,
                                         BuiltinNeeds& needs) {
    const BuiltinTable table = GetBuiltinTable(owner);
    const std::optional<FixedName> fixed = FixedNameOf(name);
    if (kind == NameKind::kProc) return fixed ? FindProc(tree, owner, table, *fixed, needs) : std::nullopt;
    // Special names are matched by symbol, so they are tried even when the name has no fixed name.
    // They also win over a var of the same name in this table. Procs have returned above and do
    // not see them.
    if (std::optional<AccessStep> special = UseSpecialName(tree, table, name)) return special;
    return fixed ? FindVar(tree, table, *fixed, needs) : std::nullopt;
}

KnownBuiltin FindBuiltin(SyntaxTree& tree, BuiltinOwner owner, Symbol name, NameKind kind) {
    KnownBuiltin known{.owner = owner, .name = name, .kind = kind};
    // The nearest table that knows the name wins. `known.owner` stays the owner that was asked
    // for, not the one whose table matched, because `UseBuiltin` compares it to tell whether a
    // cached entry fits. If no table knows the name, the result has no step.
    for (std::optional<BuiltinOwner> table = owner; table && !known.step; table = GetBuiltinTable(*table).fallback)
        known.step = FindOwnBuiltin(tree, *table, name, kind, known.needs);
    return known;
}

// Different built-ins can share a slot, so the caller has to compare owner, name and kind before
// it uses what it finds there.
size_t RecentBuiltinSlot(BuiltinOwner owner, Symbol name, NameKind kind) {
    const uint32_t hash =
        InternIndex::Mix(InternIndex::Mix(ToUnderlying(name), ToUnderlying(owner)), ToUnderlying(kind));
    return hash % NameTables::kRecentBuiltins;
}

SyntaxNode* RootTypeNode(const RootTypes& types, RootType type) {
    switch (type) {
        case RootType::kAtom: return types.atom;
        case RootType::kArea: return types.area;
        case RootType::kMovable: return types.movable;
        case RootType::kMob: return types.mob;
        case RootType::kImage: return types.image;
        case RootType::kClient: return types.client;
        case RootType::kWorld: return types.world;
    }
    // A null result matches no type in `ByType`, whose loop stops before the ancestor is null.
    return nullptr;
}

/// The number beside the first of the types that `type` is or derives from.
std::optional<Value> ByType(SyntaxTree& tree, const SyntaxNode& type, std::span<const TypeDefault> rows) {
    // The walk goes up from the type itself, with all rows tried at each stage, so the closest
    // ancestor decides and the order of the rows does not. If mob derives from movable and both
    // have rows, a type below mob gets mob's number.
    for (const SyntaxNode* ancestor = &type; ancestor; ancestor = tree.GetParentType(*ancestor)) {
        for (const TypeDefault& row : rows) {
            if (RootTypeNode(tree.types, row.type) == ancestor) return MakeNumberValue(row.number);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<AccessStep> UseBuiltin(const Generation& compile, BuiltinOwner owner, Symbol name, NameKind kind) {
    // Symbols above the last predefined one are the project's own words and cannot name a
    // built-in, so they skip both the cache and the tables.
    if (name > kLastPredefinedSymbol) return std::nullopt;
    // This is a reference into the cache, so the assignment below replaces whatever shared the
    // slot. A name that was not found is kept too, as an entry without a step, and is not searched
    // for again while it stays there.
    std::optional<KnownBuiltin>& recent = compile.names.recentBuiltins[RecentBuiltinSlot(owner, name, kind)];
    if (!recent || recent->owner != owner || recent->name != name || recent->kind != kind)
        recent = FindBuiltin(compile.tree, owner, name, kind);
    // Every use notes what the built-in needs, in its turn among the others: one built-in may clear a flag that another
    // sets.
    if (recent->step) Note(compile.database, recent->needs);
    return recent->step;
}

// Only the root types themselves match, by address. A type derived from one of them gives nothing,
// so a caller that starts from such a type has to go up to its ancestors. Area shares the owner of
// atom, while turf has its own.
std::optional<BuiltinOwner> BuiltinOwnerOf(const RootTypes& types, const SyntaxNode& type) {
    if (&type == types.datum) return BuiltinOwner::kDatum;
    if (&type == types.atom || &type == types.area) return BuiltinOwner::kAtom;
    if (&type == types.movable) return BuiltinOwner::kMovable;
    if (&type == types.mob) return BuiltinOwner::kMob;
    if (&type == types.image) return BuiltinOwner::kImage;
    if (&type == types.turf) return BuiltinOwner::kTurf;
    if (&type == types.client) return BuiltinOwner::kClient;
    if (&type == types.world) return BuiltinOwner::kWorld;
    if (&type == types.savefile) return BuiltinOwner::kSavefile;
    return std::nullopt;
}

// Nothing means that the default is not known, which differs from `kNullValue`, a known default of
// null. Only the `kByType` case looks at `type`; for the others the name alone decides.
std::optional<Value> BuiltinVarDefault(SyntaxTree& tree, const SyntaxNode& type, Symbol name) {
    const std::optional<FixedName> fixed = FixedNameOf(name);
    if (!fixed) return std::nullopt;
    const VarDefault initial = BuiltinVarDefaultOf(*fixed);
    switch (initial.kind) {
        case VarDefault::Kind::kUnknown: return std::nullopt;
        case VarDefault::Kind::kNumber: return MakeNumberValue(initial.number);
        case VarDefault::Kind::kEmptyText: return kEmptyTextValue;
        case VarDefault::Kind::kNull: return kNullValue;
        // The fixed name serves directly as the id of the string.
        case VarDefault::Kind::kNeuterGender: return Value{ValueTag::kString, FixedName::kNeuter};
        case VarDefault::Kind::kByType: return ByType(tree, type, initial.byType);
    }
    return std::nullopt;
}

}  // namespace orvak::builder
