#include "builder/builtin_calls/color_calls.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "builder/builtin_calls/call_forms.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "icons/color/color_spaces.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/unicode/ascii.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

constexpr size_t kAlphaSlot = 3;
constexpr size_t kSpaceSlot = 4;
constexpr size_t kSlotCount = 5;

/// One bit for each `ColorSpace`.
using SpaceSet = uint32_t;
constexpr SpaceSet kRgb = 1, kHsv = 2, kHsl = 4, kHcy = 8;
constexpr SpaceSet kAnySpace = kRgb | kHsv | kHsl | kHcy;

/// Only the first letter of an argument's name counts.
struct ComponentName {
    char letter;
    size_t slot;
    SpaceSet spaces;
};

constexpr ComponentName kComponentNames[] = {
    {'r', 0, kRgb}, {'h', 0, kHsv | kHsl | kHcy},
    {'g', 1, kRgb}, {'s', 1, kHsv | kHsl},
    {'c', 1, kHcy}, {'b', 2, kRgb},
    {'v', 2, kHsv}, {'l', 2, kHsl | kHcy},
    {'y', 2, kHcy}, {'a', kAlphaSlot, kAnySpace},
};

std::optional<ComponentName> FindComponent(const StringTable& strings, StringId name) {
    if (name == FixedName::kSpace) return ComponentName{'s', kSpaceSlot, kAnySpace};
    const std::string_view text = strings.Text(name);
    const auto* found =
        std::ranges::find(kComponentNames, text.empty() ? '\0' : AsciiToLower(text[0]), &ComponentName::letter);
    return found != std::end(kComponentNames) ? std::optional(*found) : std::nullopt;
}

/// Sorts the arguments of `rgb` into their places. Each step that fails reports why.
class RgbArguments {
public:
    explicit RgbArguments(CodeGen& gen) : gen(gen) {}

    bool Read(const SyntaxNode& list, bool allowsNames) {
        for (SyntaxNode* argument : list.children) {
            SyntaxNode& node = argument->FollowAlias();
            const bool isNamed = allowsNames && node.Is(Symbol::kAssign) && node.children.size() == 2;
            if (!(isNamed ? ReadNamed(node) : ReadPositional(node))) return false;
        }
        if (!slots[kSpaceSlot] && !std::has_single_bit(spaces)) spaces = kRgb;
        return true;
    }

    /// Pushes three, four or five values, and gives those that are constants.
    std::vector<std::optional<Value>> Compile() {
        const bool needsSpace = slots[kSpaceSlot] || spaces != kRgb;
        const size_t count = needsSpace ? kSlotCount : slots[kAlphaSlot] ? kAlphaSlot + 1 : kAlphaSlot;
        const Value impliedSpace =
            slots[kSpaceSlot] ? kNullValue : MakeNumberValue(static_cast<float>(std::countr_zero(spaces)));

        std::vector<std::optional<Value>> constants;
        for (size_t slot = 0; slot < count; ++slot) {
            constants.push_back(CompileOperand(gen, slots[slot], slot == kSpaceSlot ? impliedSpace : kNullValue));
        }
        if (slots[kSpaceSlot] && constants.back()) Narrow(*slots[kSpaceSlot], SpaceNumbered(*constants.back()));
        return constants;
    }

private:
    static SpaceSet SpaceNumbered(Value value) {
        const uint8_t number = FloatToU8Clamped(ValueToFloat(value));
        return ValueToFloat(value) == number && number <= ToUnderlying(ColorSpace::kHcy) ? 1u << number : 0;
    }

    bool Narrow(const SyntaxNode& argument, SpaceSet allowed) {
        spaces &= allowed;
        if (spaces == 0) gen.compile.report.Error(&argument.FollowAlias(), "inconsistent color space");
        return spaces != 0;
    }

    bool ReadNamed(const SyntaxNode& argument) {
        const Value name = CompileConstantOf(gen, argument.children[0]).value_or(kNullValue);
        const std::string text(gen.compile.database.strings.Text(IdIfType(name, ValueTag::kString)));
        const std::optional<ComponentName> component = FindComponent(gen.compile.database.strings, name.datum);
        if (!name.IsString()) {
            gen.compile.report.Error(&argument, "invalid argument");
        } else if (!component) {
            gen.compile.report.Error(&argument, "%s is not a valid named argument in rgb()", text.c_str());
        } else if (!Narrow(argument, component->spaces)) {
            // Names of two spaces clash before they can share a slot: rgb(r = 1, h = 2) mixes spaces.
        } else if (slots[component->slot]) {
            gen.compile.report.Error(&argument, "%s appears twice in rgb() arguments", text.c_str());
        } else {
            slots[component->slot] = argument.children[1];
            return true;
        }
        return false;
    }

    bool ReadPositional(SyntaxNode& argument) {
        while (nextSlot < kSlotCount && slots[nextSlot]) ++nextSlot;
        if (nextSlot == kSlotCount) {
            gen.compile.report.Error(&argument, "too many arguments in rgb()");
            return false;
        }
        slots[nextSlot] = &argument;
        return true;
    }

    CodeGen& gen;
    std::array<SyntaxNode*, kSlotCount> slots = {};
    size_t nextSlot = 0;
    SpaceSet spaces = kAnySpace;
};

ColorSpace SpaceOf(Value number) {
    return static_cast<ColorSpace>(FloatToU8Clamped(ValueToFloat(number)));
}

std::optional<std::string> FoldRgb(std::span<const std::optional<Value>> values) {
    for (size_t slot = 0; slot < values.size(); ++slot) {
        if (!values[slot] || (!values[slot]->IsNumber() && slot != kAlphaSlot)) return std::nullopt;
    }
    const bool hasSpace = values.size() > kSpaceSlot;
    const auto [red, green, blue] =
        ComponentsToRgb({values[0]->AsNumber(), values[1]->AsNumber(), values[2]->AsNumber()},
                        hasSpace ? SpaceOf(*values[kSpaceSlot]) : ColorSpace::kRgb);
    const bool hasAlpha = hasSpace ? values[kAlphaSlot]->IsNumber() : values.size() > kAlphaSlot;
    return hasAlpha ? RGBAFloatToString(red, green, blue, ValueToFloat(*values[kAlphaSlot]))
                    : RGBFloatToString(red, green, blue);
}

std::optional<ParsedColor> ColorOfConstant(const StringTable& strings, Value value) {
    if (value.IsNull()) return ParsedColor{kOpaqueWhite};
    return value.IsString() ? ParseHtmlColor(strings.Text(value.datum)) : std::nullopt;
}

}  // namespace

Result CompileRgb(CodeGen& gen, SyntaxNode& call, Use) {
    SyntaxNode* named = OnlyArglist(gen.compile.report, call);
    const bool allowsNames = named && named->FollowAlias().Is(Symbol::kList);
    SyntaxNode& list = allowsNames ? named->FollowAlias() : call;
    RgbArguments arguments(gen);
    if (!HasArguments(gen.compile.report, list, kAlphaSlot, kSlotCount) || !arguments.Read(list, allowsNames))
        return Result::kFailed;

    const CodeBuffer::Mark start = gen.code.SaveMark();
    const std::vector<std::optional<Value>> values = arguments.Compile();
    if (const std::optional<std::string> color = FoldRgb(values)) {
        ReplaceWithConstant(
            gen, start, MakeRefValue(EnterText(gen.compile.database, gen.compile.report, *color), ValueTag::kString));
    } else {
        constexpr Opcode kByCount[] = {Opcode::kRgb, Opcode::kRgba, Opcode::kRgbSpace};
        gen.code.Emit(kByCount[values.size() - kAlphaSlot]);
    }
    return Result::kOperation;
}

Result CompileRgb2Num(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 1, 2)) return Result::kFailed;
    const CodeBuffer::Mark start = gen.code.SaveMark();
    const std::optional<Value> text = CompileArgument(gen, call, 0);
    const std::optional<Value> space = CompileArgument(gen, call, 1, MakeNumberValue(0));
    const std::optional<ParsedColor> parsed =
        text && space ? ColorOfConstant(gen.compile.database.strings, *text) : std::nullopt;
    if (!parsed) {
        gen.code.Emit(Opcode::kRgb2Num);
        return Result::kOperation;
    }

    gen.code.RestoreMark(start);
    const ColorComponents components = ComponentsInSpace(parsed->color, SpaceOf(*space));
    for (const float component : components) gen.code.EmitConstant(MakeNumberValue(component));
    if (parsed->hasAlpha) gen.code.EmitConstant(MakeNumberValue(parsed->color.a));
    gen.code.Emit(Opcode::kList, components.size() + (parsed->hasAlpha ? 1 : 0));
    return Result::kOperation;
}

Result CompileGradient(CodeGen& gen, SyntaxNode& call, Use) {
    if (SyntaxNode* list = OnlyArglist(gen.compile.report, call)) {
        CompileOperand(gen, list);
        gen.code.Emit(Opcode::kGradient);
        return Result::kOperation;
    }
    if (!HasArguments(gen.compile.report, call, call.children.empty() ? 1 : 2, kNoMaximum)) return Result::kFailed;
    const size_t count = CompileArguments(gen, call);
    if (count == 2 && call.children[0]->FollowAlias().Is(Symbol::kList)) {
        gen.code.Emit(Opcode::kGradientAt);
    } else {
        gen.code.Emit(Opcode::kList, count, Opcode::kGradient);
    }
    return Result::kOperation;
}

}  // namespace orvak::builder
