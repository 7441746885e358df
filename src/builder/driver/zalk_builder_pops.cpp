/*
 * Answers questions about map pops and makes new ones, working on the pop table in the
 * compilation's database. Pops travel as 32-bit ids, so callers hold no pointers into the table.
 * The lookups read a pop's type and edits, while the converters turn a type path, a text or an
 * icon into a pop id. One temporary pop serves as scratch space: GetTempPop(pop) fills it, and
 * TempPopToPerm adds a copy of it as an ordinary pop.
 */
#include "api/zalk_builder.h"
#include "builder/driver/compilation.h"
#include "builder/maps/constant_parser.h"
#include "builder/maps/map_pops.h"
#include "builder/maps/value_text.h"
#include "utils/strings/text_functions.h"

// The facade's map pop operations.

namespace orvak {

using namespace builder;

std::string ZalkBuilder::GetTypePathStr(Value type) {
    BecomeHost();
    return compilation->database.TypeOfValue(type) ? ConstValueToText(compilation->GenerationState(), type) : "";
}

Value ZalkBuilder::GetMapPopType(uint32_t pop) {
    BecomeHost();
    return MapPopOrEmpty(compilation->database, pop).type;
}

uint8_t ZalkBuilder::GetMapPopRefType(uint32_t pop) {
    return TagToByte(GetMapPopType(pop).tag);
}

uint32_t ZalkBuilder::GetMapPopBaseType(uint32_t id) {
    BecomeHost();
    const MapPop* pop = compilation->database.mapPops.Get(id);
    if (!pop) return kNoId;
    // A pop without edits is its own base. For an edited one, the base is looked up as the pop
    // that has the same type and no overrides.
    return pop->overrides.empty() ? id : compilation->database.mapPops.Find({pop->type});
}

std::vector<uint32_t> ZalkBuilder::GetMapPopSiblings(uint32_t pop) {
    BecomeHost();
    return MapPopSiblings(compilation->database, pop);
}

std::string ZalkBuilder::GetMapPopTypeStr(uint32_t pop, bool withEdits) {
    const Value type = GetMapPopType(pop);
    // The form with edits needs a type, so a null type takes the plain path even when withEdits is
    // set.
    return withEdits && !type.IsNull() ? MapPopText(compilation->GenerationState(), pop, "=") : GetTypePathStr(type);
}

uint32_t ZalkBuilder::PathToMapPop(uint32_t pathId) {
    BecomeHost();
    return PlainPopOfType(compilation->database, ResolveTypePathId(compilation->tree, compilation->tree.root, pathId));
}

uint32_t ZalkBuilder::StrToMapPop(const char* text) {
    BecomeHost();
    const Generation compile = compilation->GenerationState();
    // A text that does not parse goes on as the null value, unlike in IconMapPopFromFile, which
    // answers kNoId for it.
    const Value value = ParseConstExpr(compile, ViewOf(text)).value_or(kNullValue);
    return ValueToMapPop(compile, value);
}

uint32_t ZalkBuilder::IconMapPopFromFile(const char* text) {
    BecomeHost();
    const std::optional<Value> file = ParseConstExpr(compilation->GenerationState(), ViewOf(text));
    return file ? compilation->database.mapPops.Add({*file}) : kNoId;
}

uint32_t ZalkBuilder::IconMapPopFromMapPop(uint32_t pop) {
    BecomeHost();
    return compilation->database.mapPops.Add(
        {MakeRefValue(MapPopIcon(compilation->database, pop), ValueTag::kResource)});
}

uint32_t ZalkBuilder::MapPopSetPixels(uint32_t pop, const PixelOffsets& pixels, const CartesianPoint& step) {
    BecomeHost();
    // The pixel offsets are 16-bit integers, but the call takes them as floats beside the two step
    // values.
    const auto number = [](int16_t offset) { return static_cast<float>(offset); };
    return MapPopWithOffsets(compilation->database, pop,
                             {number(pixels.x), number(pixels.y), number(pixels.w), number(pixels.z), step.x, step.y});
}

uint32_t ZalkBuilder::MapPopResetPixels(uint32_t pop) {
    BecomeHost();
    return MapPopWithoutOffsets(compilation->database, pop);
}

uint32_t ZalkBuilder::GetTempPop() {
    return compilation->database.mapPops.TemporaryId();
}

uint32_t ZalkBuilder::GetTempPop(uint32_t pop) {
    BecomeHost();
    MapPopTable& pops = compilation->database.mapPops;
    // An id that has no pop falls back on the temporary id, so the present temporary pop is stored
    // again rather than replaced.
    return pops.SetTemporary(MapPopOrEmpty(compilation->database, pops.Get(pop) ? pop : pops.TemporaryId()));
}

uint32_t ZalkBuilder::TempPopToPerm() {
    MapPopTable& pops = compilation->database.mapPops;
    const MapPop* temporary = pops.Get(pops.TemporaryId());
    // The temporary pop stays in place, and its contents are added under an id of their own.
    // Without a temporary pop the answer is kNoId.
    return temporary ? pops.Add(*temporary) : kNoId;
}

}  // namespace orvak
