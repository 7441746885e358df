#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lexer/token.h"
#include "script/script_files/script_definition.h"

namespace orvak {

class ScriptLexer;

/// Whether a script may look at the files of the machine that reads it, through `#include` and `fexists`.
enum class ScriptFileAccess : uint8_t {
    kLocalFiles,
    kNone,  ///< For every text that came from elsewhere, such as a script that a server sent.
};

/// Reads a script file (.qxs), or the same text in memory: macros in macro sets, aliases with typed arguments, config
/// entries, html blocks, the command text and prompt, and the settings URL and PASSWORD_TRIGGER, which the script
/// gives as preprocessor definitions. Each item goes to a hook in the order of the text; the parser keeps only the four
/// settings. Every problem is reported as a line through `OutputError`; nothing is thrown.
///
/// A parser serves one load, on the thread that calls it.
class ScriptParser {
public:
    using Definition = ScriptDefinition;
    using Argument = ScriptArgument;

    ScriptParser();
    virtual ~ScriptParser();

    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    /// Reads the file when `file` is not null, else the text. A file that cannot be opened is reported and gives no
    /// other hook call.
    void Load(const char* file, std::string_view text = {});

    /// The same, for users whose `OutputText` prints html into a text printer: while the load runs, the STYLE blocks
    /// that any printer prints become its default style sheet, and outlive the text (`DefaultSheetPrinting`).
    void LoadStyled(const char* file, std::string_view text = {});

    /// Error lines name this file, and add the offset to their lines, as for a script embedded in another file. The
    /// lexer's lines about a text in memory take both too; those about a file keep its name and lines.
    void SetSourceName(std::string_view name, int32_t lineOffset);

    /// Set before a load. `kLocalFiles` at first.
    void SetFileAccess(ScriptFileAccess access) { fileAccess = access; }
    ScriptFileAccess GetFileAccess() const { return fileAccess; }

    // The settings of the last load; nothing where the script gave none.
    const std::optional<std::string>& GetUrl() const { return url; }
    const std::optional<std::string>& GetPasswordTrigger() const { return passwordTrigger; }
    /// Alias code (alias_code.h).
    const std::optional<std::string>& GetCommandText() const { return commandText; }
    const std::optional<std::string>& GetCommandPrompt() const { return commandPrompt; }

    /// Reports "file:line:error at 'token': message" and returns false.
    bool Error(std::string_view message);

    /// Reports "file:line:error: message" for a line that lies `delta` lines after the current one.
    void ErrorAtLine(std::string_view message, int32_t delta);

    /// Formats a text for `OutputError`.
    [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...);

protected:
    // The hooks, called during a load. Their texts are valid only during the call.

    /// Every diagnostic, also the lexer's, ending in a line break.
    virtual void OutputError(std::string_view text) = 0;
    /// The whole text of each html block, and the lexer's notes.
    virtual void OutputText(std::string_view text) = 0;
    virtual void AddAlias(std::unique_ptr<Definition> definition) = 0;
    virtual void AddMacro(std::unique_ptr<Definition> definition) = 0;
    virtual void SetConfig(std::string_view name, std::string_view value);

private:
    friend class ScriptLexer;

    // script_parser.cpp
    void RunLoad(const char* file, std::string_view text);
    std::optional<std::string> ReadStandardDefinition(Symbol name);
    std::string ErrorFileName() const;
    uint32_t ErrorLine(int32_t delta) const;
    /// The line plus the line offset.
    uint32_t ShiftedLine(int64_t line) const;
    /// A lexer's line about a text in memory, given the source name and the line offset.
    std::string PlaceLexerMessage(std::string_view text) const;
    void NextToken();
    bool SkipSemicolons();
    bool ParseStatements(uint32_t depth);
    bool ParseStatement();
    bool ParseHtmlBlock();
    bool ParseMacroStatement();
    bool ParseAliasStatement();
    bool ParseConfigStatement();
    bool ParseAssignmentStatement();
    bool ParseConfigSetting();
    /// After the word of a block and its optional "/": one item, or the items between braces.
    template <typename IsItem, typename ParseItem>
    bool ParseItems(std::string_view unclosedBlock, IsItem isItem, ParseItem parseItem);
    /// Skips the "/" that may follow the word of a block.
    void SkipBlockSlash();

    // definition_parser.cpp
    bool IsKeyDigit() const;
    /// The digit of a key, as a name.
    std::string KeyDigitText() const;
    /// One definition, or nothing after an error.
    std::unique_ptr<Definition> ReadDefinition(bool isAlias);
    bool ParseAlias();
    bool ParseMacro(const std::optional<std::string>& set);
    bool ParseDefinition(bool isAlias);
    void ParseKeyCombination(std::string& name);
    bool ParseArguments();
    bool ParseArgument();
    bool ParseSettings();
    bool ParseSetting();
    bool ParseTextAssignment(std::optional<std::string>& field);
    bool ParseIntAssignment(uint8_t& field);
    void FillParseTypes();

    // alias_compiler.cpp
    std::optional<std::string> CompileAliasExpression();
    std::optional<std::string> CompileAliasText(const std::optional<std::string>& text);
    bool CompileEmbeddedExpression(std::string_view rest, std::string& code, size_t& consumed);

    bool IsWord() const { return token.kind == TokenKind::kWord; }
    bool Is(TokenKind kind) const { return token.kind == kind; }
    bool Is(Symbol symbol) const { return IsWord() && token.symbol == symbol; }
    bool IsQuoted() const { return Is(TokenKind::kText) || Is(TokenKind::kRawText); }
    std::string WordText() const;

    std::optional<std::string> url;
    std::optional<std::string> passwordTrigger;
    std::optional<std::string> commandText;
    std::optional<std::string> commandPrompt;

    LexToken token;
    Definition* definition = nullptr;  ///< The one being parsed; the hooks own those handed over.
    std::unique_ptr<ScriptLexer> lexer;
    std::string sourceName;
    int32_t lineOffset = 0;
    ScriptFileAccess fileAccess = ScriptFileAccess::kLocalFiles;
    uint32_t embeddingDepth = 0;  ///< Of the embedded expressions being compiled.
};

}  // namespace orvak
