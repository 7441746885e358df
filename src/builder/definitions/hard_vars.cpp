/*
 * Keeps a type's values for built-in vars as a list of pairs with at most one entry set per name,
 * and sets the record fields that need a newer world version.
 */
#include "builder/definitions/hard_vars.h"

#include <algorithm>

#include "builder/database/world_database.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kMaptextOffsetVersion = 508;
constexpr uint32_t kColorMatrixVersion = 509;

}  // namespace

void HardVars::Set(StringId name, Value value) {
    // Setting an equal pair again keeps its place. With a = 1, b = 2, setting a to 3 gives b = 2,
    // a = 3.
    if (std::ranges::count(entries, KeyedValue{name, value}) > 0) return;
    Take(name);
    entries.push_back({name, value});
}

Value HardVars::Get(StringId name) const {
    const auto entry = std::ranges::find(entries, name, &KeyedValue::key);
    return entry == entries.end() ? kNullValue : entry->value;
}

Value HardVars::Take(StringId name) {
    const Value value = Get(name);
    std::erase_if(entries, [&](KeyedValue entry) { return entry.key == name; });
    return value;
}

std::vector<uint32_t> HardVars::Encode() const {
    std::vector<uint32_t> words;
    for (const KeyedValue entry : entries) AppendKeyedValue(words, entry);
    return words;
}

void SetMaptextOffset(WorldDatabase& database, int16_t& field, int32_t offset) {
    field = static_cast<int16_t>(offset);
    database.RequireServer(kMaptextOffsetVersion);
}

void SetColorMatrix(WorldDatabase& database, TypeRecord& type, const std::optional<ColorMatrix>& matrix) {
    type.colorMatrix.reset();
    // Clearing the matrix needs no newer version, so only a matrix that is really stored raises
    // the requirement.
    if (!matrix) return;
    type.colorMatrix = matrix->elements;
    database.RequireVersions(kColorMatrixVersion, kColorMatrixVersion);
}

}  // namespace orvak::builder
