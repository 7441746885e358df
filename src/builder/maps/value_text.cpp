/*
 * Spells the constants in the compile's database as source text. `ConstValueToText` picks the
 * spelling by the kind of value and calls itself, through the helpers for lists, constructors and
 * map pops, for the values nested inside. Empty text is the sign for a value that cannot be
 * spelled, and it passes up through the callers until `EditText` reports it and puts a placeholder
 * in its stead. Nothing here changes the values that it reads.
 */
#include "builder/maps/value_text.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/generation.h"
#include "lexer/symbol.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::builder {
namespace {

// Tries the short form first and keeps it only if it reads back as the same float. 16777215 in six
// digits is 16777200, so it gets the longer form. NaN and the infinities are spelled by hand
// before that.
std::string NumberSource(float number) {
    if (std::isnan(number)) return "1.#IND";
    if (std::isinf(number)) return number < 0 ? "-1.#INF" : "1.#INF";
    // Six digits would turn a large whole number, such as a set of flags, into another.
    const std::string brief = GeneralNumberText(number);
    // The cast matters: "0.1" read as a double differs from the float 0.1, but rounds to it.
    return static_cast<float>(ParseDouble(brief).value) == number ? brief : NumberText(number);
}

std::string TextOf(const Generation& compile, StringId id) {
    return std::string(compile.database.strings.Text(id));
}

// The test for empty text must stay first, as `front` needs a character.
bool IsIdentifier(std::string_view text) {
    const auto isWordCharacter = [](char c) { return IsAsciiAlnum(c) || c == '_'; };
    return !text.empty() && !IsAsciiDigit(text.front()) && std::ranges::all_of(text, isWordCharacter);
}

// A value without a spelling still gets its comma, so the ones after it keep their places: "1,,3".
std::string JoinedText(const Generation& compile, std::span<const Value> values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text.append(i > 0 ? "," : "").append(ConstValueToText(compile, values[i]));
    return text;
}

/// Whether the word, read back where a key stands, is that text again: no macro, constant or keyword.
bool ReadsBackAsItself(const Generation& compile, std::string_view word) {
    const Symbol symbol = compile.lexer.Intern(word);
    // One match is enough to make `KeyText` write the word as a quoted string instead.
    return !compile.lexer.FindMacro(symbol) && symbol != Symbol::kFileMacro && symbol != Symbol::kLineMacro &&
           symbol != Symbol::kNull && !IsSymbolBetween(symbol, Symbol::kTo, Symbol::kIn) &&
           !IsInstructionKeyword(symbol) && !IsStatementKeyword(symbol) && !IsContextMacro(symbol);
}

/// The key and its "=", or nothing for an element that is known by its position.
std::string KeyText(const Generation& compile, Value key, int position) {
    // The key 3 is left out for the third element, but written as "3=" for the second.
    if (key.IsNumber()) {
        // A number that is not the element's place must be written, or the list would read back without it.
        return key.AsNumber() == static_cast<float>(position) ? "" : NumberSource(key.AsNumber()) + "=";
    }
    if (!key.IsString()) return ConstValueToText(compile, key) + "=";
    const std::string text = TextOf(compile, key.datum);
    // A plain word can stand without quotes, as in `width=`. Text with a space in it, or a word
    // that the lexer would take for something else, is quoted.
    return (IsIdentifier(text) && ReadsBackAsItself(compile, text) ? text : ConstValueToText(compile, key)) + "=";
}

std::string AssocListText(const Generation& compile, std::span<const Value> pairs) {
    std::string text;
    // Keys and values alternate in one flat span, so the key at index 4 belongs to element 4 / 2 +
    // 1 = 3. The bound leaves out a last key that has no value.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        text += StrCat(i > 0 ? ", " : "", KeyText(compile, pairs[i], static_cast<int>(i / 2 + 1)),
                       ConstValueToText(compile, pairs[i + 1]));
    }
    return text;
}

/// The elements of the list that is the last of these operands.
std::string ArglistText(const Generation& compile, std::span<const Value> operands) {
    // Without operands a null is looked up, so that `back` is not called on an empty span. A last
    // operand that is neither kind of list is reported and gives empty text.
    const auto list = compile.database.ConstructionOf(operands.empty() ? kNullValue : operands.back());
    if (list && list->operation == Opcode::kList) return JoinedText(compile, list->operands);
    if (list && list->operation == Opcode::kAssocList) return AssocListText(compile, list->operands);
    InternalBugPrinter("Unexpected arglist() type: %u\n", list ? ToUnderlying(list->operation) : kNoId);
    return "";
}

// The first operand is what to create and the rest are for its arguments. For `kNew` each of them
// is an argument, while for `kNewArglist` the last one is a list that holds the arguments. The
// test for no operands guards both `subspan(1)` and `front`.
std::string NewText(const Generation& compile, const Construction& construction) {
    if (construction.operands.empty()) return "";
    const std::span<const Value> arguments = construction.operands.subspan(1);
    return StrCat(
        "new ", ConstValueToText(compile, construction.operands.front()), "(",
        construction.operation == Opcode::kNew ? JoinedText(compile, arguments) : ArglistText(compile, arguments), ")");
}

std::string ConstructorText(const Generation& compile, Value value) {
    const std::optional<Construction> construction = compile.database.ConstructionOf(value);
    if (!construction) return "";
    switch (construction->operation) {
        case Opcode::kList: return StrCat("list(", JoinedText(compile, construction->operands), ")");
        case Opcode::kAssocList: return StrCat("list(", AssocListText(compile, construction->operands), ")");
        case Opcode::kMatrix: return StrCat("matrix(", JoinedText(compile, construction->operands), ")");
        case Opcode::kNewList: return StrCat("newlist(", JoinedText(compile, construction->operands), ")");
        // The arguments are kept in a list operand, so an associative one comes out as named
        // arguments, `key=value`.
        case Opcode::kFilter: return StrCat("filter(", ArglistText(compile, construction->operands), ")");
        case Opcode::kNew:
        case Opcode::kNewArglist: return NewText(compile, *construction);
        default: return "";
    }
}

// An edit that lacks its name or value is reported, but still written with a marker in the gap, so
// that the edits around it keep their form.
std::string EditText(const Generation& compile, const KeyedValue& edit, std::string_view equals) {
    std::string name = TextOf(compile, edit.key);
    std::string value = ConstValueToText(compile, edit.value);
    if (name.empty() || value.empty()) {
        if (name.empty()) name = "!INVALID_VAR!";
        if (value.empty()) value = "!INVALID_VALUE!";
        InternalBugPrinter("Invalid MapPop assignment %s = %s\n", name.c_str(), value.c_str());
    }
    return StrCat(name, equals, value);
}

}  // namespace

std::string ConstValueToText(const Generation& compile, Value value) {
    const WorldDatabase& database = compile.database;
    // This comes before the switch, so a value that stands for a type in the database is written
    // as its path whatever its tag.
    if (const TypeRecord* type = database.TypeOfValue(value)) return TextOf(compile, type->path);
    switch (value.tag) {
        case ValueTag::kNull: return "null";
        case ValueTag::kNumber: return NumberSource(value.AsNumber());
        case ValueTag::kString:
            // An id that the string table does not have gives empty text, not a quoted string, so
            // that `EditText` can tell it from a real value.
            return database.strings.Has(value.datum) ? QuoteText(database.strings.Text(value.datum), '"') : "";
        case ValueTag::kResource: return QuoteText(compile.resources.NameOf(value.datum), '\'');
        // The datum is the id of a map pop, whose own edits are written in turn. They use the
        // default `equals`, not the one that the outer pop was given.
        case ValueTag::kResourceRef: return MapPopText(compile, value.datum);
        case ValueTag::kConstantExpression: return ConstructorText(compile, value);
        case ValueTag::kProc:
            return database.GetProc(value.datum) ? TextOf(compile, database.GetProc(value.datum)->path) : "";
        case ValueTag::kClientType: return "/client";
        case ValueTag::kListType: return "/list";
        case ValueTag::kSavefileType: return "/savefile";
        default: return "";
    }
}

std::string MapPopText(const Generation& compile, MapPopId id, std::string_view equals) {
    const MapPop* pop = compile.database.mapPops.Get(id);
    if (!pop) {
        InternalBugPrinter("Invalid MapPop id: %u\n", id);
        return "";
    }
    std::string text = ConstValueToText(compile, pop->type);
    if (pop->overrides.empty()) return text;
    const char* separator = "{";
    // The exchange yields "{" for the first edit and "; " for those after it, as in `{dir = 4;
    // density = 1}`. A pop without edits has returned above, so the closing brace has its match.
    for (const KeyedValue& edit : pop->overrides)
        text.append(std::exchange(separator, "; ")).append(EditText(compile, edit, equals));
    return text + "}";
}

std::string QuoteText(std::string_view text, char quote) {
    return quote + TextCodesToSource(text, quote) + quote;
}

}  // namespace orvak::builder
