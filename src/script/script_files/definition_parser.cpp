// The macros and aliases of a script file, and their settings.

#include <algorithm>

#include "lexer/lexer.h"
#include "script/script_files/script_lexer.h"
#include "script/script_files/script_parser.h"
#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

constexpr double kHighestKeyDigit = 9;

struct ParseTypeWord {
    Symbol word;
    InputType type;
};

constexpr ParseTypeWord kParseTypeWords[] = {
    {Symbol::kText, InputType::kText},
    {Symbol::kNum, InputType::kNum},
    {Symbol::kNull, InputType::kNull},
    {Symbol::kMessage, InputType::kMessage},
    {Symbol::kCommandText, InputType::kCommandText},
    {Symbol::kColor, InputType::kColor},
};

enum class SettingKind : uint8_t { kText, kByte };

// A row fills one of the two member pointers, the one that its kind names. ParseSetting chooses by
// kind, so a row whose kind and pointer disagree would go through a null member pointer.
struct SettingRow {
    Symbol word;
    SettingKind kind;
    std::optional<std::string> ScriptDefinition::*text;
    uint8_t ScriptDefinition::*byte;
};

constexpr SettingRow kSettings[] = {
    {Symbol::kName, SettingKind::kText, &ScriptDefinition::name, nullptr},
    {Symbol::kDesc, SettingKind::kText, &ScriptDefinition::desc, nullptr},
    {Symbol::kCategory, SettingKind::kText, &ScriptDefinition::category, nullptr},
    {Symbol::kHidden, SettingKind::kByte, nullptr, &ScriptDefinition::hidden},
    {Symbol::kPopupMenu, SettingKind::kByte, nullptr, &ScriptDefinition::popupMenu},
};

}  // namespace

// A key can be a digit, which the lexer gives as an integer token and not as a word. 7 passes,
// while 10 is no key and ends in "expected definition name" in ParseDefinition.
bool ScriptParser::IsKeyDigit() const {
    if (!Is(TokenKind::kInteger)) return false;
    const NumberLiteral number = ParseIntegerText(token.text);
    return number.isValid && number.value >= 0 && number.value <= kHighestKeyDigit;
}

// Call it only where IsKeyDigit holds, since the number's validity is not looked at again here.
std::string ScriptParser::KeyDigitText() const {
    return std::to_string(static_cast<int>(ParseIntegerText(token.text).value));
}

std::unique_ptr<ScriptDefinition> ScriptParser::ReadDefinition(bool isAlias) {
    auto parsed = std::make_unique<Definition>();
    // The parse methods below write through this pointer, which borrows from `parsed`. It is
    // cleared before the definition is handed on or destroyed, so it does not dangle.
    definition = parsed.get();
    const bool isComplete = ParseDefinition(isAlias);
    definition = nullptr;
    if (!isComplete) return nullptr;
    return parsed;
}

bool ScriptParser::ParseAlias() {
    std::unique_ptr<Definition> parsed = ReadDefinition(true);
    if (!parsed) return false;
    AddAlias(std::move(parsed));
    return true;
}

bool ScriptParser::ParseMacro(const std::optional<std::string>& set) {
    std::unique_ptr<Definition> parsed = ReadDefinition(false);
    if (!parsed) return false;
    parsed->macroSet = set;
    AddMacro(std::move(parsed));
    return true;
}

bool ScriptParser::ParseDefinition(bool isAlias) {
    std::string name;
    if (!isAlias && IsKeyDigit()) {
        name = KeyDigitText();
    } else if (IsWord()) {
        name = WordText();
    } else {
        return Error("expected definition name");
    }
    NextToken();
    if (!isAlias) ParseKeyCombination(name);
    // The name is stored before the settings are read, so a `set name = ...` among them replaces
    // the word or key, and `set name = null` clears it.
    definition->name = std::move(name);
    if (!ParseArguments() || !ParseSettings()) return false;
    FillParseTypes();
    return true;
}

/// The keys after the first, each after a "+".
void ScriptParser::ParseKeyCombination(std::string& name) {
    // For `CTRL+SHIFT+1` the name arrives as "CTRL" and grows to "CTRL+SHIFT", then
    // "CTRL+SHIFT+1". A plus followed by neither a digit nor a word stays at the end of the name
    // without an error.
    while (Is(Symbol::kPlus)) {
        name += '+';
        NextToken();
        if (IsKeyDigit()) {
            name += KeyDigitText();
            NextToken();
        } else if (IsWord()) {
            name += WordText();
            NextToken();
        }
    }
}

bool ScriptParser::ParseArguments() {
    if (!Is(TokenKind::kLeftParen)) return true;
    NextToken();
    // Empty parentheses are accepted, and so is a comma before the closing one: in `(a, )` the
    // loop ends because `)` is no word.
    while (IsWord()) {
        if (!ParseArgument()) return false;
        if (!Is(TokenKind::kComma)) break;
        NextToken();
    }
    if (!Is(TokenKind::kRightParen)) return Error("expected ')' or argument definition");
    NextToken();
    return true;
}

bool ScriptParser::ParseArgument() {
    Argument& argument = definition->arguments.emplace_back();
    if (!IsWord()) return Error("expected argument name");
    argument.name = WordText();
    NextToken();
    if (!Is(Symbol::kAs)) return true;
    NextToken();
    if (!IsWord()) return Error("expected parse type");
    // `as text|null` takes two passes and sets both types. A `|` with no word after it ends the
    // list without an error.
    for (;;) {
        const auto* type = std::ranges::find(kParseTypeWords, token.symbol, &ParseTypeWord::word);
        if (type == std::end(kParseTypeWords)) return Error("invalid parse type");
        argument.types.Set(type->type);
        NextToken();
        if (!Is(Symbol::kBitOr)) return true;
        NextToken();
        if (!IsWord()) return true;
    }
}

/// One setting, or a braced block of them. A ";" straight after the name or the arguments ends the definition.
bool ScriptParser::ParseSettings() {
    const bool endedAtSemicolon = SkipSemicolons();
    // Anything else here must be a setting, so a definition without settings needs a semicolon
    // unless the text ends: a `}` straight after the name is a syntax error.
    if (!endedAtSemicolon && !Is(TokenKind::kEnd) && !Is(TokenKind::kLeftBrace)) {
        if (!ParseSetting()) return false;
        SkipSemicolons();
    }
    // Reached by each path above that succeeds, so a block is also read when it follows a
    // semicolon or a single setting.
    if (!Is(TokenKind::kLeftBrace)) return true;
    NextToken();
    for (SkipSemicolons(); IsWord(); SkipSemicolons()) {
        if (!ParseSetting()) return false;
    }
    if (!Is(TokenKind::kRightBrace)) return Error("statement syntax error");
    NextToken();
    return true;
}

bool ScriptParser::ParseSetting() {
    if (Is(Symbol::kReturn)) {
        NextToken();
        if (Is(TokenKind::kText)) definition->returnText = token.text;
        definition->returnCode = CompileAliasExpression();
        return true;
    }
    if (!Is(Symbol::kSet)) return Error("statement syntax error");
    NextToken();
    const auto* setting = std::ranges::find(kSettings, token.symbol, &SettingRow::word);
    if (!IsWord() || setting == std::end(kSettings)) return Error("unrecognized setting");
    NextToken();
    if (setting->kind == SettingKind::kText) return ParseTextAssignment(definition->*setting->text);
    return ParseIntAssignment(definition->*setting->byte);
}

// Also reads the command text and prompt for ParseAssignmentStatement. `null` empties the field, a
// quoted text is compiled to alias code, and a raw text is stored as written.
bool ScriptParser::ParseTextAssignment(std::optional<std::string>& field) {
    if (!Is(Symbol::kAssign)) return Error("expected assignment");
    NextToken();
    if (Is(Symbol::kNull)) {
        field.reset();
    } else if (Is(TokenKind::kText)) {
        field = CompileAliasText(token.text);
    } else if (Is(TokenKind::kRawText)) {
        field = token.text;
    } else {
        return Error("expected text string in assignment");
    }
    NextToken();
    return true;
}

bool ScriptParser::ParseIntAssignment(uint8_t& field) {
    if (!Is(Symbol::kAssign)) return Error("expected assignment");
    NextToken();
    if (!Is(TokenKind::kInteger)) return Error("expected integer value");
    // Keeps the low eight bits: 1 stays 1, and 300 is stored as 44.
    field = static_cast<uint8_t>(TruncateToInt64(ParseIntegerText(token.text).value));
    NextToken();
    return true;
}

// Must run once the arguments are complete, because it sizes the table by their number. Entry i
// takes the types and the flag of argument i, and `firstFlag` keeps its default of 0.
void ScriptParser::FillParseTypes() {
    const std::vector<Argument>& arguments = definition->arguments;
    definition->parseTypes.Resize(static_cast<uint32_t>(arguments.size()));
    for (uint32_t i = 0; i < arguments.size(); ++i) {
        ParseTypeEntry& entry = *definition->parseTypes.GetEntry(i);
        entry.types = arguments[i].types;
        entry.secondFlag = arguments[i].flag;
    }
}

}  // namespace orvak
