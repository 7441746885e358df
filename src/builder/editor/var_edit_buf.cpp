/*
 * Keeps the edit records of vars and turns the data they hold into the text that is shown. A
 * record carries that text in val and its data in word, pops, numbers or values, with valueClass
 * telling which of these counts. Storing data does not change val, so SanitizeVal has to run
 * afterwards to bring the text in line. The tables pair numbers with names for that kind of text,
 * and the spans make them available outside.
 */
#include <algorithm>
#include <bit>

#include "builder/editor/edit_buffers.h"
#include "builder/maps/value_text.h"
#include "utils/strings/text_functions.h"
#include "world_format/values/direction.h"

// The records of an edit buffer, and the text that a var's data shows as.

namespace orvak {
namespace {

constexpr NamedNumber kDirs[] = {
    {"NORTH", kNorth},         {"SOUTH", kSouth},         {"EAST", kEast},
    {"NORTHEAST", kNortheast}, {"SOUTHEAST", kSoutheast}, {"WEST", kWest},
    {"NORTHWEST", kNorthwest}, {"SOUTHWEST", kSouthwest}, {"UP", kUp},
    {"DOWN", kDown},
};

/// By bit, from bit 0.
constexpr NamedNumber kAppearanceFlagBits[] = {
    {"LONG_GLIDE", 0x1},       {"RESET_COLOR", 0x2},    {"RESET_ALPHA", 0x4},  {"RESET_TRANSFORM", 0x8},
    {"NO_CLIENT_COLOR", 0x10}, {"KEEP_TOGETHER", 0x20}, {"KEEP_APART", 0x40},  {nullptr, 0x80},
    {"TILE_BOUND", 0x100},     {"PIXEL_SCALE", 0x200},  {"PASS_MOUSE", 0x400}, {"TILE_MOVER", 0x800},
};

constexpr NamedNumber kVisFlagBits[] = {
    {"VIS_INHERIT_ICON", 0x1},   {"VIS_INHERIT_ICON_STATE", 0x2}, {"VIS_INHERIT_DIR", 0x4}, {"VIS_INHERIT_LAYER", 0x8},
    {"VIS_INHERIT_PLANE", 0x10}, {"VIS_INHERIT_ID", 0x20},        {"VIS_UNDERLAY", 0x40},   {"VIS_HIDE", 0x80},
};

template <typename Item, typename Text>
std::string Joined(std::span<const Item> items, std::string_view separator, Text text) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) joined.append(i > 0 ? separator : "").append(text(items[i]));
    return joined;
}

// The first match wins, and a number without a name shows as plain digits. Entries with a null
// name are passed over, as a std::string cannot be built from one.
std::string NameOfNumber(std::span<const NamedNumber> names, uint32_t number) {
    const auto named =
        std::ranges::find_if(names, [&](NamedNumber name) { return name.name && name.number == number; });
    return named == names.end() ? std::to_string(number) : named->name;
}

// Bits are taken from the lowest up and their names joined by a bar. A set bit without a name adds
// the whole number once at the end: with the appearance table, 0x82 gives RESET_COLOR | 130, since
// 0x80 has no name there. Zero has no bits to name and shows as 0.
std::string NamesOfBits(std::span<const NamedNumber> bits, uint32_t number) {
    std::string text;
    bool hasUnnamedBit = number == 0;
    for (uint32_t rest = number; rest != 0; rest &= rest - 1) {
        const uint32_t bit = rest & -rest;
        // The position of the bit is also its index in the table, so a table must list its bits in
        // order and fill a gap with a null name.
        const size_t index = std::countr_zero(bit);
        if (index >= bits.size() || !bits[index].name) {
            hasUnnamedBit = true;
            continue;
        }
        text.append(text.empty() ? "" : " | ").append(bits[index].name);
    }
    if (hasUnnamedBit) text.append(text.empty() ? "" : " | ").append(std::to_string(number));
    return text;
}

}  // namespace

namespace builder {

const std::span<const NamedNumber> kDirNames = kDirs;
const std::span<const NamedNumber> kAppearanceFlagNames = kAppearanceFlagBits;
const std::span<const NamedNumber> kVisFlagNames = kVisFlagBits;

void RemoveVarEdit(std::vector<VarEditBuf>& vars, std::string_view name) {
    const auto found = std::ranges::find(vars, name, &VarEditBuf::name);
    if (found != vars.end()) vars.erase(found);
}

}  // namespace builder

using namespace builder;

void VarEditBuf::Init(std::string_view varName) {
    *this = {};
    name = varName;
}

void VarEditBuf::AssignVal(const char* text) {
    val = text ? std::optional<std::string>(text) : std::nullopt;
}

void VarEditBuf::Free() {
    name.clear();
    val.reset();
    FreeType();
    FreeData();
}

// Leaves the name, the type and val alone. With the class back at kNone, SanitizeVal keeps
// whatever text val has.
void VarEditBuf::FreeData() {
    word = 0;
    pops.clear();
    numbers.clear();
    values.clear();
    valueClass = ValueClass::kNone;
}

void VarEditBuf::FreeType() {
    if (editType == EditType::kChoice) choices.clear();
}

void VarEditBuf::SanitizeVal(const builder::Generation& compile) {
    const auto popText = [&compile](uint32_t pop) { return MapPopText(compile, pop); };
    const auto valueText = [&compile](Value value) { return ConstValueToText(compile, value); };
    switch (valueClass) {
        case ValueClass::kPopIds: val = Joined(std::span<const uint32_t>(pops), ", ", popText); return;
        case ValueClass::kValues: val = Joined(std::span<const Value>(values), ", ", valueText); return;
        case ValueClass::kFloats: {
            const auto number = [&valueText](float element) { return valueText(MakeNumberValue(element)); };
            val = StrCat(editType == EditType::kMatrix ? "matrix(" : "list(",
                         Joined(std::span<const float>(numbers), ",", number), ")");
            return;
        }
        default: break;
    }
    // Colors and data of class kNone keep the text already in val. So do integers whose type has
    // neither named values nor bit flags.
    if (valueClass != ValueClass::kInteger) return;
    if (editType.Has(EditType::kNamedValues)) val = NameOfNumber(names, word);
    if (editType.Has(EditType::kBitFlags)) val = NamesOfBits(names, word);
}

// The result points into vars, so it must not be kept across a change to them.
VarEditBuf* MapPopEditBuf::Find(std::string_view name) {
    const auto found = std::ranges::find(vars, name, &VarEditBuf::name);
    return found == vars.end() ? nullptr : &*found;
}

}  // namespace orvak
