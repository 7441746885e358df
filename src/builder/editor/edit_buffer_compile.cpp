/*
 * Turns the modified vars of an edit buffer into a pop and stores it in the pop table.
 * CompileEditBuffer treats a buffer with a lone icon var apart; for others it collects one
 * override per modified var, with EditedValue making the value. StorePop then picks the slot: the
 * temporary one, the buffer's own or a new one. It runs only after each value has parsed, so a
 * refusal stores no pop.
 */
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/editor/edit_buffers.h"
#include "builder/maps/constant_parser.h"
#include "builder/maps/map_pops.h"
#include "utils/strings/text_functions.h"

// An edit buffer made into a map pop.

namespace orvak::builder {
namespace {

constexpr size_t kTransformSize = 6;

std::vector<Value> NumberValues(std::span<const float> numbers) {
    std::vector<Value> values;
    for (const float number : numbers) values.push_back(MakeNumberValue(number));
    return values;
}

/// The value of an edited var. Nothing when its text does not parse.
std::optional<Value> EditedValue(const Generation& compile, const VarEditBuf& var) {
    // Pop lists and floats are built from the var's data, and their text is not read. The other
    // classes parse the text, with a missing text read as null.
    switch (var.valueClass) {
        case ValueClass::kPopIds: {
            std::vector<Value> pops;
            for (const uint32_t pop : var.pops) pops.push_back(MakeRawValue(pop, ValueTag::kResourceRef));
            return Construct(compile, Opcode::kNewList, std::move(pops));
        }
        case ValueClass::kFloats:
            if (var.editType != EditType::kMatrix) return Construct(compile, Opcode::kList, NumberValues(var.numbers));
            // A matrix without exactly six numbers becomes the null value, which counts as a
            // success and is stored; it is not the empty result that means a refusal.
            if (var.numbers.size() != kTransformSize) return kNullValue;
            return Construct(compile, Opcode::kMatrix, NumberValues(var.numbers));
        default: return ParseConstExpr(compile, var.val.value_or("null"));
    }
}

std::string BadExpression(const VarEditBuf& var) {
    return StrCat("Bad expression: ", var.val.value_or(""), ".\n");
}

// A temporary buffer takes precedence over inPlace and follows its pop to the id it gets.
// Overwriting needs an existing pop that is not the temporary one; otherwise the pop is added, and
// buffer.pop keeps its old id.
void StorePop(MapPopTable& pops, MapPopEditBuf& buffer, bool inPlace, MapPop pop, MapPopId& result) {
    if (buffer.temporary) {
        buffer.pop = pops.SetTemporary(std::move(pop));
        result = buffer.pop;
    } else if (inPlace && buffer.pop != pops.TemporaryId() && pops.Get(buffer.pop)) {
        pops.Overwrite(buffer.pop, std::move(pop));
        result = buffer.pop;
    } else {
        result = pops.Add(std::move(pop));
    }
}

}  // namespace

std::optional<std::string> CompileEditBuffer(const Generation& compile, MapPopEditBuf& buffer, bool inPlace,
                                             MapPopId& result) {
    WorldDatabase& database = compile.database;
    MapPopTable& pops = database.mapPops;
    const MapPop& original = MapPopOrEmpty(database, buffer.pop);
    if (original.type.Is(ValueTag::kResource) && buffer.vars.size() == 1 && buffer.vars[0].name == "icon") {
        const VarEditBuf& icon = buffer.vars[0];
        // Without a change the same id is returned and nothing is stored, whatever inPlace says.
        if (!icon.IsModified()) {
            result = buffer.pop;
            return std::nullopt;
        }
        const std::optional<Value> file = ParseConstExpr(compile, icon.val.value_or("null"));
        if (!file) return BadExpression(icon);
        StorePop(pops, buffer, inPlace, MapPop{*file}, result);
        return std::nullopt;
    }

    // Starts with the type alone instead of the old overrides. Earlier edits survive because the
    // filler marked them as modified, and a var no longer marked loses its override.
    MapPop pop{original.type};
    for (const VarEditBuf& var : buffer.vars) {
        if (!var.IsModified()) continue;
        const std::optional<Value> value = EditedValue(compile, var);
        if (!value) return BadExpression(var);
        pop.overrides.push_back({EnterText(compile.database, compile.report, var.name, Keep::kAlways), *value});
    }
    StorePop(pops, buffer, inPlace, std::move(pop), result);
    return std::nullopt;
}

}  // namespace orvak::builder
