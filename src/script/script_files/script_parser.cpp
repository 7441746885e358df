/*
 * Runs the load of one script: it makes a lexer over a file or a text, walks the statements with
 * one token of lookahead in `token`, and passes macros, aliases, config entries and html to the
 * hooks. A statement reader starts on its first token and, when it succeeds, stops on the one
 * after its last; false means that an error has been reported and ends the walk. The lexer's own
 * errors come back through the ScriptLexer overrides and reach OutputError like the parser's.
 */
#include "script/script_files/script_parser.h"

#include <cstdarg>

#include "lexer/lexer.h"
#include "script/script_files/script_lexer.h"
#include "utils/markup/text_printer.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

/// Braces may nest this deep around the statements of a script.
constexpr uint32_t kMaxBlockDepth = 200;

}  // namespace

void ScriptLexer::PrintDebug(const char* text) {
    owner.OutputText(ViewOf(text));
}

void ScriptLexer::PrintError(const char* text) {
    owner.OutputError(owner.PlaceLexerMessage(ViewOf(text)));
}

void ScriptLexer::IncludeOtherFile(const char* path) {
    IncludeFile(ViewOf(path));
}

bool ScriptLexer::MayAccessFile(const std::string&) {
    return owner.GetFileAccess() == ScriptFileAccess::kLocalFiles;
}

ScriptParser::ScriptParser() = default;

ScriptParser::~ScriptParser() = default;

void ScriptParser::SetConfig(std::string_view, std::string_view) {}

void ScriptParser::SetSourceName(std::string_view name, int32_t offset) {
    sourceName = name;
    lineOffset = offset;
}

void ScriptParser::Load(const char* file, std::string_view text) {
    RunLoad(file, text);
}

void ScriptParser::LoadStyled(const char* file, std::string_view text) {
    // A named local, so that its effect lasts until RunLoad returns; as a temporary it would end
    // before the load starts.
    const DefaultSheetPrinting styled;
    RunLoad(file, text);
}

void ScriptParser::RunLoad(const char* file, std::string_view text) {
    lexer = std::make_unique<ScriptLexer>(*this);
    if (file) {
        if (!lexer->IncludeFile(file)) {
            Print("Cannot open script file '%s'.\n", file);
            lexer.reset();
            return;
        }
    } else {
        lexer->PushMacroText(text);
        lexer->SetLine(1);
    }
    NextToken();
    // A walk that returns true may have stopped at a token that starts no statement, such as a
    // stray `}`. After false the error is already reported, so no second one is added.
    if (ParseStatements(0) && !Is(TokenKind::kEnd)) Error("unexpected character");
    // Both are looked up after the statements, even when those failed, and before the lexer that
    // holds the definitions is destroyed.
    url = ReadStandardDefinition(Symbol::kUrlMacro);
    passwordTrigger = ReadStandardDefinition(Symbol::kPasswordTrigger);
    lexer.reset();
    token = LexToken();
}

std::optional<std::string> ScriptParser::ReadStandardDefinition(Symbol name) {
    const std::optional<std::string_view> body = lexer->FindMacro(name);
    if (!body) return std::nullopt;
    // `text` is declared before `nested`, so it outlives the nested scan that reads it. The scan
    // overwrites `token`, so it has to wait until the statements are done.
    const std::string text(*body);
    const NestedText nested(*lexer, text);
    lexer->ScanToken(token);
    if (IsQuoted()) return token.text;
    Print("Error: %s should be a quoted string.\n", lexer->GetSymbolName(name));
    return std::nullopt;
}

void ScriptParser::NextToken() {
    lexer->NextToken(token);
}

bool ScriptParser::SkipSemicolons() {
    bool skipped = false;
    for (; Is(TokenKind::kStatementEnd); skipped = true) NextToken();
    return skipped;
}

std::string ScriptParser::WordText() const {
    return std::string(ViewOf(lexer->GetSymbolName(token.symbol)));
}

std::string ScriptParser::ErrorFileName() const {
    if (!sourceName.empty()) return sourceName;
    return lexer ? lexer->GetFileName() : "";
}

uint32_t ScriptParser::ErrorLine(int32_t delta) const {
    return ShiftedLine(int64_t{lexer ? lexer->GetLine() : 0} + delta);
}

uint32_t ScriptParser::ShiftedLine(int64_t line) const {
    return static_cast<uint32_t>(line + lineOffset);
}

// With the source name "a.qxs" and an offset of 40, ":12:error" loses its first colon, gives 12,
// and comes out as "a.qxs:52:error". A text without this form is returned whole.
std::string ScriptParser::PlaceLexerMessage(std::string_view text) const {
    // The lexer knows no file for a text in memory, so its lines begin ":line:"; those of files are left as they are.
    std::string_view rest = text;
    if (!ConsumePrefix(rest, ":")) return std::string(text);
    const ParsedNumber<uint32_t> line = ParseU32(ConsumeWhile(rest, IsAsciiDigit));
    if (!line || !rest.starts_with(':')) return std::string(text);
    return StrCat(sourceName, ":", std::to_string(ShiftedLine(line.value)), rest);
}

bool ScriptParser::Error(std::string_view message) {
    const std::string tokenText = lexer ? lexer->GetTokStr(token) : "";
    Print("%s:%u:error at '%s': %.*s\n", ErrorFileName().c_str(), ErrorLine(0), tokenText.c_str(),
          static_cast<int>(message.size()), message.data());
    return false;
}

void ScriptParser::ErrorAtLine(std::string_view message, int32_t delta) {
    Print("%s:%u:error: %.*s\n", ErrorFileName().c_str(), ErrorLine(delta), static_cast<int>(message.size()),
          message.data());
}

void ScriptParser::Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = StrFormatV(format, arguments);
    va_end(arguments);
    OutputError(text);
}

// Returns true at the first token that cannot start a statement and leaves it to the caller, which
// wants `}` in a block and the end of the text at the top. The top call has depth 0, so 200 nested
// braces pass and the 201st is refused.
bool ScriptParser::ParseStatements(uint32_t depth) {
    while (IsWord() || Is(TokenKind::kStatementEnd) || Is(TokenKind::kLeftBrace)) {
        SkipSemicolons();
        if (Is(TokenKind::kLeftBrace)) {
            if (depth == kMaxBlockDepth) return Error("blocks nested too deeply");
            NextToken();
            if (!ParseStatements(depth + 1)) return false;
            if (!Is(TokenKind::kRightBrace)) return Error("unexpected character");
            NextToken();
        } else if (Is(TokenKind::kEnd)) {
            continue;
        } else if (!IsWord()) {
            return Error("unexpected text in script");
        } else if (!ParseStatement()) {
            return false;
        }
    }
    return true;
}

bool ScriptParser::ParseStatement() {
    // Signs such as `<` are word tokens too, so the symbol alone picks the reader.
    switch (token.symbol) {
        case Symbol::kLess: return ParseHtmlBlock();
        case Symbol::kMacro: return ParseMacroStatement();
        case Symbol::kAlias: return ParseAliasStatement();
        case Symbol::kConfig: return ParseConfigStatement();
        default: return ParseAssignmentStatement();
    }
}

// A badly terminated block is reported but still returns true, so the walk goes on with the next
// token.
bool ScriptParser::ParseHtmlBlock() {
    if (const std::optional<std::string> block = lexer->ScanMarkupElement()) {
        OutputText(*block);
    } else {
        Error("badly terminated html block");
    }
    NextToken();
    return true;
}

void ScriptParser::SkipBlockSlash() {
    if (Is(Symbol::kDivide)) NextToken();
}

template <typename IsItem, typename ParseItem>
bool ScriptParser::ParseItems(std::string_view unclosedBlock, IsItem isItem, ParseItem parseItem) {
    SkipBlockSlash();
    // One item without braces is the whole list. With neither an item nor a brace, as in `alias;`,
    // no item is read and that is no error.
    if (isItem()) return parseItem();
    if (!Is(TokenKind::kLeftBrace)) return true;
    NextToken();
    for (SkipSemicolons(); isItem(); SkipSemicolons()) {
        if (!parseItem()) return false;
    }
    // A block left open is reported, and the statements go on from where it stopped.
    if (!Is(TokenKind::kRightBrace)) {
        Error(unclosedBlock);
        return true;
    }
    NextToken();
    return true;
}

bool ScriptParser::ParseMacroStatement() {
    NextToken();
    std::optional<std::string> set;
    if (IsQuoted()) {
        set = token.text;
        NextToken();
    }
    // Digits count as items here because the keys 0 to 9 are integer tokens. Capturing `set` by
    // reference works because ParseItems makes its calls before it returns.
    return ParseItems(
        "expected end of macro block", [this] { return IsWord() || IsKeyDigit(); },
        [this, &set] { return ParseMacro(set); });
}

bool ScriptParser::ParseAliasStatement() {
    NextToken();
    return ParseItems(
        "expected end of alias block", [this] { return IsWord(); }, [this] { return ParseAlias(); });
}

bool ScriptParser::ParseConfigStatement() {
    NextToken();
    return ParseItems(
        "expected end of config block", [this] { return IsWord(); }, [this] { return ParseConfigSetting(); });
}

bool ScriptParser::ParseAssignmentStatement() {
    const Symbol variable = token.symbol;
    NextToken();
    std::optional<std::string>* target = variable == Symbol::kCommandText     ? &commandText
                                         : variable == Symbol::kCommandPrompt ? &commandPrompt
                                                                              : nullptr;
    if (!target) return Error("variable not defined");
    if (!ParseTextAssignment(*target)) return false;
    // The semicolon is needed inside braces too: a `}` straight after the value is an error.
    if (!Is(TokenKind::kStatementEnd) && !Is(TokenKind::kEnd)) return Error("expected end of statement");
    SkipSemicolons();
    return true;
}

bool ScriptParser::ParseConfigSetting() {
    if (!IsWord()) return Error("expected definition name");
    const std::string name = WordText();
    NextToken();
    if (!Is(Symbol::kAssign)) return Error("expected =");
    NextToken();
    if (!IsQuoted() && !Is(TokenKind::kCharText)) return Error("expected string");
    // Decoded before NextToken replaces the token's text. The hook gets a view into this local, so
    // it must copy what it keeps.
    StringEditor value;
    value.AddJsonDecodedUtf8(token.text, '"');
    NextToken();
    SkipSemicolons();
    SetConfig(name, value.View());
    return true;
}

}  // namespace orvak
