/*
 * Fills the records of an edit buffer in two ways: SetVarFromValue loads a value of the project,
 * and EditVar takes text typed by the user, which it may refuse with a message. Typed text is
 * sorted by Classify and then checked against the var's edit type. The Hold functions store
 * accepted data, dropping the old data first and setting the value class to match. After that
 * SanitizeVal rewrites val from the data, except for a typed pop list, which goes through
 * EditPopListVar. Of the two ways, only the user's marks the var as modified.
 */
#include <cmath>

#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/editor/edit_buffers.h"
#include "builder/editor/pop_looks.h"
#include "builder/maps/constant_parser.h"
#include "builder/maps/map_pops.h"
#include "builder/maps/value_text.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/strings/text_functions.h"

// The values that a var of an edit buffer takes, from the project and from the user.

namespace orvak::builder {
namespace {

constexpr size_t kTransformSize = 6;

/// What a typed text turned out to be.
enum class TypedKind { kUnparsed, kNull, kText, kFile, kWholeNumber, kNumber, kConstruction };

struct Typed {
    TypedKind kind = TypedKind::kUnparsed;
    Value value;
};

// Blank text counts as null. Whole numbers are told apart by truncation, so 3.0 is kWholeNumber
// and 2.5 is kNumber. Text that does not parse and a value of a sort not listed here both end as
// kUnparsed, but only the latter carries its value along.
Typed Classify(const Generation& compile, std::string_view text) {
    const std::optional<Value> value = ParseConstExpr(compile, text.empty() ? "null" : text);
    if (!value) return {};
    if (value->IsNull()) return {TypedKind::kNull, *value};
    if (value->IsString()) return {TypedKind::kText, *value};
    if (value->Is(ValueTag::kResource)) return {TypedKind::kFile, *value};
    if (value->IsNumber()) {
        const bool isWhole = std::trunc(value->AsNumber()) == value->AsNumber();
        return {isWhole ? TypedKind::kWholeNumber : TypedKind::kNumber, *value};
    }
    if (compile.database.ConstructionOf(*value)) return {TypedKind::kConstruction, *value};
    return {TypedKind::kUnparsed, *value};
}

bool IsNumber(TypedKind kind) {
    return kind == TypedKind::kWholeNumber || kind == TypedKind::kNumber;
}

/// "Variable name" and the rest.
std::string VarMessage(std::string_view rest, const VarEditBuf& var) {
    return StrCat("Variable ", var.name, rest);
}

/// "a", "a or b", "a, b, or c".
std::string ChoiceList(std::span<const std::string> choices) {
    if (choices.empty()) return "blank";
    if (choices.size() == 2) return StrCat(choices[0], " or ", choices[1]);
    std::string text;
    for (size_t i = 0; i < choices.size(); ++i) {
        text.append(i == 0 ? "" : ", ").append(i > 0 && i + 1 == choices.size() ? "or " : "").append(choices[i]);
    }
    return text;
}

// Accepts only a matrix of exactly six arguments that are all numbers. Callers decide whether
// anything else is refused or just clears the var.
std::optional<std::vector<float>> TransformOfValue(const Generation& compile, Value value) {
    const auto arguments = MatrixArguments(compile.database, value);
    if (!arguments || arguments->size() != kTransformSize || !std::ranges::all_of(*arguments, &Value::IsNumber)) {
        return std::nullopt;
    }
    std::vector<float> numbers;
    std::ranges::transform(*arguments, std::back_inserter(numbers), ValueToFloat);
    return numbers;
}

// The pops must not be a view of var.pops, as FreeData empties that before the copy is made.
void HoldPops(VarEditBuf& var, std::span<const uint32_t> pops) {
    var.FreeData();
    var.pops.assign(pops.begin(), pops.end());
    var.valueClass = ValueClass::kPopIds;
}

void HoldInteger(VarEditBuf& var, uint32_t number) {
    var.FreeData();
    var.word = number;
    var.valueClass = ValueClass::kInteger;
}

void HoldFloats(VarEditBuf& var, std::vector<float> numbers) {
    var.FreeData();
    var.numbers = std::move(numbers);
    var.valueClass = ValueClass::kFloats;
}

void HoldColorMatrix(VarEditBuf& var, const ColorMatrix& matrix) {
    HoldFloats(var, std::vector<float>(matrix.elements.begin(), matrix.elements.end()));
}

// A plain list is spread into its elements, so list(1, 2) is held as two values, while any other
// value is held as a list of one.
void HoldValues(const Generation& compile, VarEditBuf& var, Value value) {
    const auto elements = PlainListElements(compile.database, value);
    var.FreeData();
    if (elements) {
        var.values.assign(elements->begin(), elements->end());
    } else {
        var.values = {value};
    }
    var.valueClass = ValueClass::kValues;
}

// Text that cannot be read as a color is held as opaque white instead of being refused. The text
// in val stays as it is, since SanitizeVal does not rewrite colors.
void HoldColorText(const Generation& compile, VarEditBuf& var, Value text) {
    var.FreeData();
    var.word = ColorTou4c(ColorFromValue(compile.database, text).value_or(kOpaqueWhite));
    var.valueClass = ValueClass::kColor;
}

// Each check gives nothing when the typed value fits the var, which then holds it, and else the message.

std::optional<std::string> CheckIntegerRange(VarEditBuf& var, const Typed& typed) {
    const float number = ValueToFloat(typed.value);
    if (typed.kind != TypedKind::kWholeNumber || number < var.low || number > var.high) {
        return VarMessage(
            StrCat(" must be an integer between ", std::to_string(var.low), " and ", std::to_string(var.high), ".\n"),
            var);
    }
    // The step through int32_t keeps negative numbers: -1 becomes 0xFFFFFFFF in the word, whereas
    // converting a negative float straight to an unsigned type is undefined.
    HoldInteger(var, static_cast<uint32_t>(static_cast<int32_t>(number)));
    return std::nullopt;
}

std::optional<std::string> CheckBitFlags(VarEditBuf& var, const Typed& typed) {
    const float number = ValueToFloat(typed.value);
    // One bit for each entry of the table: twelve entries give 4095. Entries without a name count
    // as well, so 0x80 is accepted with the appearance table.
    const uint32_t highest = (uint32_t{1} << var.names.size()) - 1;
    if (typed.kind != TypedKind::kWholeNumber || number < 0 || number > highest) {
        return VarMessage(StrCat(" must be a positive integer between 0 and ", std::to_string(highest), ".\n"), var);
    }
    HoldInteger(var, static_cast<uint32_t>(number));
    return std::nullopt;
}

std::optional<std::string> CheckColor(const Generation& compile, VarEditBuf& var, const Typed& typed) {
    if (typed.kind == TypedKind::kNull) {
        var.FreeData();
    } else if (typed.kind == TypedKind::kText) {
        HoldColorText(compile, var, typed.value);
    } else if (const auto matrix = typed.kind == TypedKind::kConstruction
                                       ? ColorMatrixFromValue(compile.database, typed.value, false)
                                       : std::nullopt) {
        HoldColorMatrix(var, *matrix);
    } else {
        return VarMessage(" must be a text, list, or null.\n", var);
    }
    return std::nullopt;
}

// Only null is told by its kind, as TransformOfValue itself turns away whatever is not a matrix of
// six numbers.
std::optional<std::string> CheckMatrix(const Generation& compile, VarEditBuf& var, const Typed& typed) {
    if (typed.kind == TypedKind::kNull) {
        var.FreeData();
    } else if (auto transform = TransformOfValue(compile, typed.value)) {
        HoldFloats(var, std::move(*transform));
    } else {
        return VarMessage(" must be a matrix or null.\n", var);
    }
    return std::nullopt;
}

/// Texts, numbers, files, named values and value lists, whose bits may stand together.
std::optional<std::string> CheckPlain(const Generation& compile, VarEditBuf& var, const Typed& typed) {
    const EditTypes type = var.editType;
    const bool isNull = typed.kind == TypedKind::kNull;
    if (type == EditType::kValueList) {
        if (isNull) var.FreeData();
        if (!isNull && typed.kind != TypedKind::kUnparsed) HoldValues(compile, var, typed.value);
    }

    if (isNull && type.Has(EditType::kNullAllowed)) return std::nullopt;
    if (type.Has(EditType::kNumber) && !IsNumber(typed.kind)) return VarMessage(" must be a number.\n", var);
    if (type.Has(EditType::kInteger)) {
        if (typed.kind != TypedKind::kWholeNumber) return VarMessage(" must be an integer.\n", var);
        if (type.Has(EditType::kNamedValues)) HoldInteger(var, static_cast<uint32_t>(ValueToFloat(typed.value)));
        // Leaves early, so that the integer just held is not dropped by FreeData below.
        return std::nullopt;
    }
    if (type.Has(EditType::kText) && typed.kind != TypedKind::kText && !isNull) {
        return VarMessage(" must be text.\n", var);
    }
    if (type.Has(EditType::kFileKinds) && typed.kind != TypedKind::kFile && !isNull) {
        return VarMessage(" must be a file or null.\n", var);
    }
    // Texts, numbers and files live in val alone, so no data is kept beside them and SanitizeVal
    // leaves the typed text as it is. For a value list, the data held above must stay.
    if (type != EditType::kValueList) var.FreeData();
    return std::nullopt;
}

// The first bit that matches decides, so the order matters for a type that has several of these
// bits.
std::optional<std::string> CheckTyped(const Generation& compile, VarEditBuf& var, const Typed& typed) {
    const EditTypes type = var.editType;
    if (type.Has(EditType::kIntegerRange)) return CheckIntegerRange(var, typed);
    if (type.Has(EditType::kBitFlags)) return CheckBitFlags(var, typed);
    if (type.Has(EditType::kColor)) return CheckColor(compile, var, typed);
    if (type.Has(EditType::kMatrix)) return CheckMatrix(compile, var, typed);
    return CheckPlain(compile, var, typed);
}

}  // namespace

// Loads and does not edit: there is no refusal, and kModified is not touched. A value that does
// not suit a matrix or color var clears the data, while val still shows the value's text.
void SetVarFromValue(const Generation& compile, VarEditBuf& var, Value value) {
    const EditTypes type = var.editType;
    const std::string text = ConstValueToText(compile, value);
    if (type == EditType::kTypeList) {
        if (value.IsNull()) {
            var.FreeData();
            var.val = "null";
        } else if (auto pops = PopsOfList(compile, value)) {
            HoldPops(var, *pops);
            var.SanitizeVal(compile);
        }
        return;
    }
    var.val = text.empty() ? "null" : text;
    if (type.Has(EditType::kBitFlags) || type.Has(EditType::kNamedValues) || type.Has(EditType::kIntegerRange)) {
        HoldInteger(var, static_cast<uint32_t>(static_cast<int32_t>(ValueToFloat(value))));
    } else if (type.Has(EditType::kMatrix)) {
        auto transform = TransformOfValue(compile, value);
        if (transform) {
            HoldFloats(var, std::move(*transform));
        } else {
            var.FreeData();
        }
    } else if (type.Has(EditType::kColor)) {
        const auto matrix =
            compile.database.ConstructionOf(value) ? ColorMatrixFromValue(compile.database, value, true) : std::nullopt;
        if (matrix) {
            HoldColorMatrix(var, *matrix);
        } else if (value.IsString()) {
            HoldColorText(compile, var, value);
        } else {
            var.FreeData();
        }
    } else if (type == EditType::kValueList) {
        if (value.IsNull()) {
            var.FreeData();
        } else {
            HoldValues(compile, var, value);
        }
    }
    var.SanitizeVal(compile);
}

// Gives nothing on success and the message on refusal, in which case the var is unchanged.
std::optional<std::string> EditVar(const Generation& compile, VarEditBuf& var, std::string_view text) {
    if (var.flags.Has(VarEditFlag::kReadOnly)) return VarMessage(" is read-only.\n", var);
    if (var.editType == EditType::kTypeList) {
        const std::optional<std::vector<MapPopId>> pops = ParsePopList(compile, text);
        if (!pops) return VarMessage(" must be a type or list of types.\n", var);
        EditPopListVar(var, *pops);
        return std::nullopt;
    }
    if (var.editType == EditType::kChoice) {
        // Choices are compared as typed, without parsing, so case and spaces count.
        if (std::ranges::count(var.choices, text) == 0) {
            return VarMessage(StrCat(" must be ", ChoiceList(var.choices), ".\n"), var);
        }
    } else {
        // The checks store into the var they are given, so they work on a copy that replaces the
        // var only once it is accepted. A refusal then leaves the record as it was, whatever the
        // check has done.
        VarEditBuf edited = var;
        if (auto refusal = CheckTyped(compile, edited, Classify(compile, text))) return refusal;
        var = std::move(edited);
    }
    // Val takes the typed text first, and SanitizeVal then replaces it where the data has a text
    // of its own. So 3 typed into a bit flag var ends as the names of bits 0 and 1.
    var.val = text.empty() ? "null" : std::string(text);
    var.SanitizeVal(compile);
    var.flags.Set(VarEditFlag::kModified);
    return std::nullopt;
}

// For callers that already have the pops. It stores them without a check of kReadOnly, which
// EditVar makes before it comes here.
void EditPopListVar(VarEditBuf& var, std::span<const uint32_t> pops) {
    HoldPops(var, pops);
    var.flags.Set(VarEditFlag::kModified);
}

}  // namespace orvak::builder
