#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "builder/database/world_database.h"
#include "icons/color/color_matrix.h"
#include "world_format/records/type_record.h"
#include "world_format/values/value_words.h"

namespace orvak::builder {

/// The values of a type's built-in vars that have no field in its record, in the order last set.
class HardVars {
public:
    HardVars() = default;
    explicit HardVars(std::span<const uint32_t> words) : entries(DecodeKeyedValues(words)) {}

    void Set(StringId name, Value value);
    /// Null when the var was not set.
    Value Get(StringId name) const;
    Value Take(StringId name);

    std::span<const KeyedValue> Entries() const { return entries; }
    std::vector<uint32_t> Encode() const;

private:
    std::vector<KeyedValue> entries;
};

// Older world files have no room for these fields, so setting one raises the version that the world needs.
void SetMaptextOffset(WorldDatabase& database, int16_t& field, int32_t offset);
void SetColorMatrix(WorldDatabase& database, TypeRecord& type, const std::optional<ColorMatrix>& matrix);

}  // namespace orvak::builder
