/*
 * Gives types their ids and records in two stages. ReserveType takes an id early and enters the
 * path under it; DefineType later puts a full record in its place, built from the family's
 * defaults, the mouse flags, and the procs and vars of the body. Built-in settings are not in that
 * record yet, but travel in the returned TypeInitRecord for a later step to apply. DefineWorld
 * does the like for `/world`, whose procs go to the database settings.
 */
#include "builder/definitions/type_definitions.h"

#include <algorithm>
#include <vector>

#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/type_families.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

using enum AppearanceFlag;

struct FamilyDefaults {
    ValueKind family;
    AppearanceFlags flags;
    uint32_t luminosity;
    float layer;
};

// A family without a row here keeps layer 0 and gets no appearance flags but those for the mouse.
constexpr FamilyDefaults kFamilyDefaults[] = {
    {ValueKind::kAreaType, kVisible, 1, 1},   {ValueKind::kTurfType, kVisible, 0, 2},
    {ValueKind::kObjType, kVisible, 0, 3},    {ValueKind::kMobType, {kVisible, kDense}, 0, 4},
    {ValueKind::kImageType, kVisible, 0, -1},
};

struct MouseHandler {
    Symbol name;
    AppearanceFlags flags;
};

// A proc can switch on more than its own event: a type with nothing but a mouse move proc gets the
// wheel flag as well.
constexpr MouseHandler kMouseHandlers[] = {
    {Symbol::kMouseEnteredProc, kHasMouseHandlers},
    {Symbol::kMouseExitedProc, kHasMouseHandlers},
    {Symbol::kMouseMoveProc, {kHasMouseHandlers, kHasMouseMove, kHasMouseWheel}},
    {Symbol::kMouseWheelProc, {kHasMouseHandlers, kHasMouseWheel}},
};

/// Those of the mouse handlers among the type's own children.
AppearanceFlags OwnMouseFlags(SyntaxTree& tree, const SyntaxNode& type) {
    AppearanceFlags flags;
    for (const MouseHandler& handler : kMouseHandlers) {
        if (tree.FindChild(type, handler.name)) flags |= handler.flags;
    }
    return flags;
}

TypeRecord DefaultRecord(SyntaxTree& tree, const SyntaxNode& type, MouseFlagTable& mouse) {
    TypeRecord record{.flags = mouse.Of(tree, type), .layer = 0};
    const auto* defaults = std::ranges::find(kFamilyDefaults, type.cell.kind, &FamilyDefaults::family);
    if (defaults != std::end(kFamilyDefaults)) {
        record.flags |= defaults->flags;
        SetField(record.flags, kLuminosityField, defaults->luminosity);
        record.layer = defaults->layer;
    }
    return record;
}

// Hands kNoId back after the report, so callers must be ready to go on without an id.
uint32_t Reported(const Generation& compile, uint32_t id, const char* table) {
    if (id == kNoId) compile.report.Error(nullptr, "maximum number of %s exceeded (%u)", table, kNoId);
    return id;
}

IdArrayId StoreKeyedValues(const Generation& compile, std::span<const KeyedValue> values) {
    std::vector<uint32_t> words;
    for (const KeyedValue value : values) AppendKeyedValue(words, value);
    return MakeIdArrayFromList(compile.database, compile.report, words);
}

}  // namespace

/// A client only sends the mouse events that some proc of the type is there to take.
AppearanceFlags MouseFlagTable::Of(SyntaxTree& tree, const SyntaxNode& type) {
    if (type.IsRoot()) return {};
    if (const AppearanceFlags* found = known.Find(type)) return *found;
    const SyntaxNode* parent = tree.GetParentType(type);
    // A type adds to what its ancestors have and cannot take anything away. If the parent has only
    // an entered proc and the type only a wheel proc, the type gets kHasMouseHandlers and
    // kHasMouseWheel. The recursion fills the table for the ancestors on the way, and ends because
    // parent chains have no cycle.
    const AppearanceFlags flags = OwnMouseFlags(tree, type) | (parent ? Of(tree, *parent) : AppearanceFlags{});
    return known.Add(type, flags);
}

ValueCell ReserveType(const Generation& compile, const SyntaxNode& type, ValueKind family) {
    WorldDatabase& database = compile.database;
    const bool isMob = family == ValueKind::kMobType;
    ValueCell cell = type.cell;
    if (!type.IsResolved()) {
        cell = {Reported(compile, isMob ? database.mobTypes.Reserve() : database.types.Reserve(), "objects"), family};
    }
    TypeId id = cell.word;
    // A mob has two ids. If the mob table gives 3 and the type table 12, the cell holds 3, mob
    // record 3 names type 12, and the path goes into type 12. A mob record that is already filled
    // keeps its type id.
    if (isMob && id != kNoId) {
        if (!database.mobTypes.IsFilled(id))
            database.AddMobTypeAt(id, {Reported(compile, database.types.Reserve(), "protomobs")});
        id = database.mobTypes[id].type;
    }
    TypeRecord* record = database.types.Get(id);
    if (record && record->path == kNoId)
        record->path = EnterText(compile.database, compile.report, GetPathString(compile.lexer, type), Keep::kAlways);
    return cell;
}

std::optional<TypeInitRecord> DefineType(const Generation& compile, const SyntaxNode& type, MouseFlagTable& mouse) {
    std::vector<ProcId> procs;
    std::vector<ProcId> verbs;
    // Comes before the body is read, so a call that has to wait has not yet reported or marked
    // anything about the vars.
    if (CollectTypeProcs(compile, type, &procs, &verbs)) return std::nullopt;
    TypeInitRecord body = ProcessTypeBodyVars(compile, type);

    WorldDatabase& database = compile.database;
    const TypeId id = TypeIdOfNode(compile, type);
    // Without an id there is no record to fill, but the assignments have been checked by now and
    // their errors reported.
    if (id == kNoId) return body;
    TypeRecord record = DefaultRecord(compile.tree, type, mouse);
    // The new record takes the place of the reserved one, so the path that ReserveType entered has
    // to be carried over.
    record.path = database.types[id].path;
    record.overrides = StoreKeyedValues(compile, body.overrides);
    record.declarations = MakeIdArrayFromList(compile.database, compile.report, body.declarations);
    record.procs = MakeIdArrayFromList(compile.database, compile.report, procs);
    record.verbs = MakeIdArrayFromList(compile.database, compile.report, verbs);
    database.AddTypeAt(id, record);

    if (&type == compile.tree.types.image) database.settings.imageType = id;
    if (type.cell.kind == ValueKind::kClientType) database.settings.clientType = id;
    return body;
}

std::optional<TypeInitRecord> DefineWorld(const Generation& compile, const SyntaxNode& world) {
    std::vector<ProcId> procs;
    if (CollectTypeProcs(compile, world, &procs, nullptr)) return std::nullopt;
    compile.database.settings.procs = MakeIdArrayFromList(compile.database, compile.report, procs);
    return ProcessTypeBodyVars(compile, world);
}

}  // namespace orvak::builder
