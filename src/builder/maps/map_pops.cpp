/*
 * Works out how a map pop looks and derives new pops from old ones. A pop is a type value plus a
 * list of overrides, so lookups try the overrides first and then the type's record. The offset
 * functions edit a copy and intern the result, which leaves the pop they started from as it was.
 * MapPopToWorldPop goes further and uses the same lookups to write overrides into a copy of the
 * type's record.
 */
#include "builder/maps/map_pops.h"

#include <algorithm>

#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/hard_vars.h"
#include "builder/names/constants.h"
#include "builder/names/generation.h"
#include "builder/parser/token_stream.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/numbers/conversions.h"

namespace orvak::builder {
namespace {

// Index for index the vars of PopOffsets; reordering one without the other would swap offsets.
constexpr StringId kOffsetVars[] = {FixedName::kPixelX, FixedName::kPixelY, FixedName::kPixelW,
                                    FixedName::kPixelZ, FixedName::kStepX,  FixedName::kStepY};

/// The given id when nothing changed, which for the temporary pop is not what interning would give.
MapPopId InternChanged(WorldDatabase& database, MapPopId original, MapPop changed) {
    return changed == MapPopOrEmpty(database, original) ? original : database.mapPops.Add(std::move(changed));
}

/// False for an edit that the record has no field for.
bool BuildIntoRecord(WorldDatabase& database, MapPopId pop, KeyedValue edit, TypeRecord& type) {
    const StringId text = IdIfType(edit.value, ValueTag::kString);
    const int32_t number = FloatToInt32Clamped(ValueToFloat(edit.value));
    switch (edit.key) {
            // clang-format off
        case FixedName::kText: type.text = text; return true;
        case FixedName::kIconState: type.iconState = text; return true;
        case FixedName::kMaptext: type.maptext = text; return true;
        case FixedName::kIcon: type.icon = IdIfType(edit.value, ValueTag::kResource); return true;
        case FixedName::kDir: type.dir = static_cast<uint8_t>(number); return true;
        case FixedName::kLayer: type.layer = ValueToFloat(edit.value); return true;
        case FixedName::kMaptextWidth: type.maptextWidth = static_cast<uint16_t>(number); return true;
        case FixedName::kMaptextHeight: type.maptextHeight = static_cast<uint16_t>(number); return true;
        case FixedName::kMaptextX: SetMaptextOffset(database, type.maptextX, number); return true;
        case FixedName::kMaptextY: SetMaptextOffset(database, type.maptextY, number); return true;
        // Transform and colour are looked up through the pop, so that they are read here just as
        // the public functions read them.
        case FixedName::kTransform: type.transform = MapPopTransform(database, pop); return true;
            // clang-format on
        case FixedName::kColor:
            // The matrix can also depend on the pop's alpha edit and its type's matrix. When none
            // results, false sends the edit on to the hard vars, as kColor is also listed in
            // ShowsAsHardVar.
            SetColorMatrix(database, type, MapPopColorMatrix(database, pop));
            return type.colorMatrix.has_value();
        default: return false;
    }
}

// An edit that has no record field and is not listed here stays only in the pop's overrides.
bool ShowsAsHardVar(StringId name) {
    constexpr StringId kNames[] = {FixedName::kOverlays,  FixedName::kUnderlays, FixedName::kPixelX,
                                   FixedName::kPixelY,    FixedName::kPixelZ,    FixedName::kPixelW,
                                   FixedName::kBlendMode, FixedName::kPlane,     FixedName::kColor};
    return std::ranges::count(kNames, name) > 0;
}

}  // namespace

const MapPop& MapPopOrEmpty(const WorldDatabase& database, MapPopId id) {
    static const MapPop kEmpty;
    const MapPop* pop = database.mapPops.Get(id);
    return pop ? *pop : kEmpty;
}

std::optional<Value> FindTypeInitValue(const WorldDatabase& database, const TypeRecord& type, StringId name) {
    return FindEncodedValue(database.GetIdArray(type.hardVars), name);
}

MapPopId PlainPopOfType(const WorldDatabase& database, const SyntaxNode* type) {
    const std::optional<Value> value = type ? CellConstant(*type) : std::nullopt;
    return value ? database.mapPops.Find({*value}) : kNoId;
}

MapPopId ValueToMapPop(const Generation& compile, Value value) {
    const WorldDatabase& database = compile.database;
    if (value.IsString()) {
        const ParseState parsing{compile.lexer, compile.tree, compile.report};
        const TypePath& path = ParsePathText(parsing, database.strings.Text(value.datum));
        return PlainPopOfType(database, ResolveTypePath(compile.tree, compile.tree.root, path));
    }
    if (database.TypeOfValue(value)) return database.mapPops.Find({value});
    return IdIfType(value, ValueTag::kResourceRef);
}

std::vector<MapPopId> MapPopSiblings(const WorldDatabase& database, MapPopId id) {
    const MapPopTable& pops = database.mapPops;
    std::vector<MapPopId> siblings;
    const MapPop* pop = pops.Get(id);
    // The test of the pop in the loop condition makes an unknown id give an empty list.
    for (MapPopId other = 0; pop && other < pops.Size(); ++other) {
        if (pops.Get(other) && pops.Get(other)->type == pop->type) siblings.push_back(other);
    }
    return siblings;
}

MapPopId MapPopWithOffsets(WorldDatabase& database, MapPopId id, const PopOffsets& offsets) {
    // Without this, a nonzero offset on an unknown id would be interned as a new pop of null type.
    if (!database.mapPops.Get(id)) return id;
    MapPop pop = MapPopOrEmpty(database, id);
    const TypeRecord* type = database.TypeOfValue(pop.type);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const KeyedValue edit{kOffsetVars[i], MakeNumberValue(offsets[i])};
        // Say the type has pixel_x 8 and the pop edits it to 4. Asking for 8 erases the edit and
        // adds none; asking for 0 replaces it by an edit of 0, because without one the type's 8
        // would show.
        if (FindPopVar(pop, edit.key) == edit.value) continue;
        std::erase_if(pop.overrides, [&](KeyedValue old) { return old.key == edit.key; });
        const float initial =
            type ? ValueToFloat(FindTypeInitValue(database, *type, edit.key).value_or(kNullValue)) : 0;
        if (offsets[i] != initial) pop.overrides.push_back(edit);
    }
    return InternChanged(database, id, std::move(pop));
}

// An unknown id comes back unchanged: its copy is the empty pop, which has nothing to erase.
MapPopId MapPopWithoutOffsets(WorldDatabase& database, MapPopId id) {
    MapPop pop = MapPopOrEmpty(database, id);
    std::erase_if(pop.overrides, [](KeyedValue edit) { return std::ranges::count(kOffsetVars, edit.key) > 0; });
    return InternChanged(database, id, std::move(pop));
}

ResourceId MapPopIcon(const WorldDatabase& database, MapPopId id) {
    const MapPop& pop = MapPopOrEmpty(database, id);
    // A pop can be a bare file without a type, and its datum is then the icon.
    if (pop.type.Is(ValueTag::kResource)) return pop.type.datum;
    // An icon edit that holds no resource still counts, and the type's icon is not consulted.
    if (const auto edit = FindPopVar(pop, FixedName::kIcon)) return IdIfType(*edit, ValueTag::kResource);
    const TypeRecord* type = database.TypeOfValue(pop.type);
    return type ? type->icon : 0;
}

std::optional<TransformElements> MapPopTransform(const WorldDatabase& database, MapPopId id) {
    const MapPop& pop = MapPopOrEmpty(database, id);
    if (const auto edit = FindPopVar(pop, FixedName::kTransform)) return TransformFromValue(database, *edit);
    const TypeRecord* type = database.TypeOfValue(pop.type);
    return type ? type->transform : std::nullopt;
}

// An override that is itself a matrix wins outright. Otherwise the type's matrix is the starting
// point, and plain colour or alpha edits decide how much of it survives.
std::optional<ColorMatrix> MapPopColorMatrix(const WorldDatabase& database, MapPopId id) {
    const MapPop& pop = MapPopOrEmpty(database, id);
    const std::optional<Value> color = FindPopVar(pop, FixedName::kColor);
    if (color && color->Is(ValueTag::kConstantExpression)) return ColorMatrixFromValue(database, *color, true);

    const bool editsAlpha = FindPopVar(pop, FixedName::kAlpha).has_value();
    const TypeRecord* type = database.TypeOfValue(pop.type);
    // With both colour and alpha edited, nothing of the type's matrix is left to keep.
    if (!type || !type->colorMatrix || (color && editsAlpha)) return std::nullopt;
    ColorMatrix matrix{*type->colorMatrix};
    if (!color && !editsAlpha) return matrix;

    // Just one of the two is edited here, so only that part of the type's matrix is reset. If the
    // remainder can be written as a plain colour, no matrix is needed.
    color ? ColorMatrixResetColor(matrix) : ColorMatrixResetAlpha(matrix);
    if (MatrixToColor(matrix)) return std::nullopt;
    return matrix;
}

// The type's record is copied, edited and looked up or added as a type of its own, so the original
// type is untouched. A pop without overrides is returned as it is.
MapPopId MapPopToWorldPop(WorldDatabase& database, Reporter& report, MapPopId id) {
    const MapPop& pop = MapPopOrEmpty(database, id);
    if (pop.overrides.empty()) return id;

    const TypeRecord* original = database.TypeOfValue(pop.type);
    TypeRecord type = original ? *original : TypeRecord{};
    // Set before FindOrAddType, so that the flag is part of the record that is looked up.
    type.flags.Set(AppearanceFlag::kOldMapUnderlay);
    // Starts from the type's own hard vars, so that those without an edit carry over.
    HardVars hardVars(database.GetIdArray(type.hardVars));
    for (const KeyedValue edit : pop.overrides) {
        // The order matters: the hard vars get an edit only after the record has turned it down.
        if (!BuildIntoRecord(database, id, edit, type) && ShowsAsHardVar(edit.key)) hardVars.Set(edit.key, edit.value);
    }
    type.hardVars = MakeIdArrayFromList(database, report, hardVars.Encode());
    // The overrides are passed on as well, so the new pop still answers lookups of its edits,
    // including those that the record did not take.
    return database.mapPops.Add({MakeTypedValue(database.FindOrAddType(type), ValueTag::kTurfType), pop.overrides});
}

}  // namespace orvak::builder
