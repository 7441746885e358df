#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer_state.h"
#include "lexer/source_files.h"
#include "lexer/symbol_table.h"
#include "lexer/token.h"
#include "lexer/warning_pragmas.h"

namespace orvak {

class QXPreprocessor;

/// See `QXLexer::LimitPrintedMessages`.
constexpr uint32_t kMostPrintedWorldTextMessages = 10;

/// Turns QX source, client scripts and savefile text into tokens, preprocessing on the way. It reads from a stack of
/// inputs (files, texts, macro expansions), reports faults through its hooks and always scans on. A relative file name
/// is taken from the folder of the file being read; the working folder is never changed. One thread at a time.
class QXLexer {
public:
    /// The value of `Current` at the end of the input.
    static constexpr int kEndOfInput = kEndOfLexerInput;

    QXLexer();
    virtual ~QXLexer();

    /// Forgets all inputs, files, symbols, macros, modes and counts.
    void Reset();

    // Inputs.

    /// Pushes a text that the caller keeps alive and pops again. It counts as standing at the current line and file.
    InputId PushText(std::string_view text);
    InputId PushTextAt(std::string_view text, uint32_t line, FileIndex file);

    /// Pushes a text that the caller keeps alive. It pops itself at its end.
    void PushMacroText(std::string_view text);

    /// Pushes a text that pops itself at its end.
    void PushOwnedText(std::string text);

    /// Pushes a file that pops itself at its end, or nothing when the file was read before and does not say
    /// `#pragma multiple`. False, without a message, when it cannot be read.
    bool IncludeFile(std::string_view name);

    /// Pushes a file that the caller pops again, whether or not it was read before. `kNone` when it cannot be read.
    [[nodiscard]] InputId OpenSourceFile(std::string_view name);

    /// The same for the rest of an open file, which the caller keeps and closes.
    [[nodiscard]] InputId PushOpenFile(std::FILE* file, std::string_view name);

    void PopInput();

    /// Pops the input and everything above it; everything, when it is not on the stack.
    void PopInputsTo(InputId input);

    /// Pops every input and forgets the blocks and parentheses that they left open.
    void CloseAllInputs();

    size_t GetInputDepth() const { return inputCount; }

    // Tokens.

    /// For statements: line ends and changes of indentation become `;`, `{` and `}`.
    void NextToken(LexToken& token);

    /// As `NextToken`, but each blank is a token, and `operator+` and the like are one word.
    void NextExprToken(LexToken& token);

    /// Skips line ends and `;`, but still yields the braces of indentation.
    void ScanToken(LexToken& token);

    /// Given the word `operator` just scanned, makes it the name of an operator proc when one follows.
    void CompleteOperatorName(LexToken& token);

    /// After a `<`: the whole markup element through its closing tag. Nothing when the input ends first.
    std::optional<std::string> ScanMarkupElement();

    /// The next character of a text whose body the caller reads (see `ExchangeInvertedFlag`); 0 at its end.
    char ExpectTextEnd();

    /// The token as a message shows it.
    std::string GetTokStr(const LexToken& token) const;

    /// Whether white space was skipped since the last call.
    bool TakeSpaceBefore() { return std::exchange(spaceBefore, false); }

    /// The blanks and tabs at the start of the last line.
    uint32_t GetLastIndentation() const { return layout.lastIndentation; }

    // Modes. Each exchange returns the previous setting.

    /// While on, there are no directives: `#` is a token.
    bool ExchangeFlag(bool hashIsToken) { return std::exchange(modes.hashIsToken, hashIsToken); }

    /// While off, a text token comes without its body, which the caller reads with `ExpectTextEnd`.
    bool ExchangeInvertedFlag(bool scansTexts) { return std::exchange(modes.scansTexts, scansTexts); }

    /// While off, no word is a macro, not even a predefined one. On at first.
    bool SetExpandsMacros(bool on) { return std::exchange(modes.expandsMacros, on); }
    /// While on, numbers may have a fraction and an exponent. Off at first.
    bool SetFullNumbers(bool on = true) { return std::exchange(modes.fullNumbers, on); }

    /// While on, a minus sign directly before a digit belongs to the number. On at first.
    bool SetSignedNumbers(bool on) { return std::exchange(modes.signedNumbers, on); }

    // Characters.

    int Current() const { return current; }

    /// The first character from the current one on that is no blank, as far as the top input has it.
    int PeekPastBlanks() const;

    /// Steps to the next character. Carriage returns are never seen.
    void Advance() {
        if (cursor == limit || current == '\n' || *cursor == '\r') return AdvanceSlowly();
        current = static_cast<unsigned char>(*cursor++);
    }

    /// The index of the current character in the top input; its length at its end.
    size_t GetPos() const;

    /// Marks the current character. A marked input stays on the stack at its end.
    void SetMark();
    void ClearMark();

    /// The position plus one of the highest marked input; 0 without a mark.
    size_t GetMarkPos() const;

    /// The prefix and the text from the mark up to `endPos` (an earlier `GetMarkPos`), or, for 0, up to the current
    /// character. Nothing without a mark.
    std::optional<std::string> GetTextSinceMark(size_t endPos, std::string_view prefix) const;

    // Position and files. With no input open, the position is where the last one ended.

    uint32_t GetLine() const { return line; }
    void SetLine(uint32_t newLine) { line = newLine; }
    FileIndex GetFileIndex() const { return file; }
    const SourceFiles& GetSourceFiles() const { return files; }

    /// The file being read, as opened.
    std::string GetFileName() const { return files.NameOf(file); }

    /// The full path or the path below the project's folder, as `ShowsFullPaths` asks.
    std::string GetDiagnosticFileName(FileIndex index) const;

    /// A name as a source writes it, with either kind of slash, as a path from the folder of the file being read.
    std::string ResolveFileName(std::string_view name) const;

    /// Whether exactly one file is open.
    bool InMainFile() const;

    // Symbols and macros.

    Symbol Intern(std::string_view text) { return symbols.Intern(text); }

    /// Null for `Symbol::kNone` and for a symbol not given out. Valid until `Reset`.
    const char* GetSymbolName(Symbol symbol) const { return symbols.GetName(symbol); }

    /// The body of the macro's `n`th newest definition, without the blank that ends every expansion. Valid until
    /// `Reset`.
    std::optional<std::string_view> FindMacro(Symbol name, size_t n = 0) const;
    bool IsMacroDefined(Symbol name) const;

    // Diagnostics.

    /// Report at the current position, and count.
    [[gnu::format(printf, 2, 3)]] void Error(const char* format, ...);
    /// The same at the place where something began, for what is still open when its input ends.
    [[gnu::format(printf, 3, 4)]] void ErrorAt(SourcePlace place, const char* format, ...);
    SourcePlace Here() const { return {line, file}; }
    [[gnu::format(printf, 2, 3)]] void Warning(const char* format, ...);

    uint32_t GetErrorCount() const { return errorCount; }
    uint32_t GetWarningCount() const { return warningCount; }

    /// For what the lexer's user reports itself.
    void CountError() { ++errorCount; }
    void CountWarning() { ++warningCount; }

    /// Past this many, an error or warning is still counted but no longer printed; zero, as at first, prints all. A
    /// text from a world can make an error of each of its bytes: its lexer prints `kMostPrintedWorldTextMessages`.
    void LimitPrintedMessages(uint32_t most) { printedMessageLimit = most; }
    /// Prints how many messages the limit held back, if any, and counts them afresh.
    void ReportUnprintedMessages();

protected:
    virtual void PrintDebug(const char* text);
    virtual void PrintError(const char* text);
    virtual void RaiseErrorLevel(int level);

    /// Receives the path of a map, resource, script or interface file that an `#include` names.
    virtual void IncludeOtherFile(const char* path);

    /// Asked before `#include`, `fexists` or `FILE_DIR` looks at a path, and again once its spelling is corrected. A
    /// refused path counts as missing. A lexer that reads text from outside must override this.
    virtual bool MayAccessFile(const std::string& path);

    /// Whether each included file is announced through `PrintDebug`.
    virtual bool IsVerbose() const { return false; }
    virtual bool ShowsFullPaths() const { return false; }

    /// Without any, the pragmas about warnings are accepted and do nothing.
    virtual WarningPragmas* GetWarningPragmas() { return nullptr; }

private:
    friend class DirectiveReader;
    friend class IncludeResolver;
    friend class MacroArgumentReader;
    friend class NestedText;
    friend class QXPreprocessor;

    using Input = LexerInput;
    using Modes = LexerModes;
    using Layout = BlockLayout;

    static constexpr size_t kMaxInputs = 2000;

    // lexer.cpp
    Input& Top() const { return *inputs[inputCount - 1]; }
    Input& PushInput(uint32_t firstLine, FileIndex inputFile, bool popsAtEnd);
    InputId StartReading(Input& input, std::string_view text);
    InputId PushFile(std::string contents, FileIndex index, bool popsAtEnd);
    FileIndex RegisterFile(std::string_view name, std::string realPath);
    void AdvanceSlowly();
    size_t PositionIn(const Input& input) const;
    Input* FindMarkedInput() const;
    void Report(const char* severity, const std::string& message, SourcePlace place);

    /// The character after the current one, as far as the top input has it.
    int Peek() const {
        if (cursor == limit || *cursor == '\r') return PeekPastReturns();
        return static_cast<unsigned char>(*cursor);
    }
    int PeekPastReturns() const;

    bool Accept(int wanted) {
        if (current != wanted) return false;
        Advance();
        return true;
    }

    /// Appends the current character and steps past it.
    void Take(std::string& text) {
        text += static_cast<char>(current);
        Advance();
    }

    void BeginToken(LexToken& token, TokenKind kind, Symbol symbol = Symbol::kNone) const {
        token.kind = kind;
        token.symbol = symbol;
        token.fromLayout = false;
        token.line = line;
        token.file = file;
    }

    // scanner.cpp
    bool ScanStatementPunctuation(LexToken& token);
    bool ScanPunctuation(LexToken& token);
    bool ScanOperator(LexToken& token);
    bool ScanLiteral(LexToken& token);
    bool ScanWord(LexToken& token, int& expansionsLeft);
    /// Out of line, so that reading a plain word stays short.
    [[gnu::noinline]] bool ExpandMacro(Symbol word, int& expansionsLeft);
    Symbol ReadWord();
    Symbol ReadEscapedWord();
    void AbandonExpansions(const char* reason);
    void ScanNumber(LexToken& token);
    bool ScanNumberTail(std::string& text);
    std::string ReadOperatorSpelling();
    /// False when no comment starts here. Asked before nearly every token, and seldom true.
    bool SkipComment() { return current == '/' && SkipCommentAfterSlash(); }
    bool SkipCommentAfterSlash();
    void SkipLineComment();
    void SkipBlockComment();
    void SkipWhiteSpace();
    void SkipUnexpectedCharacter();

    // layout.cpp
    void LineLayout(LexToken& token);
    bool ReadIndentation();
    TokenKind ApplyIndentation(uint32_t columns);
    void BeginLayoutToken(LexToken& token, TokenKind kind) const;
    bool TakePendingClose(LexToken& token) { return layout.pendingCloses != 0 && HandOutPendingClose(token); }
    bool HandOutPendingClose(LexToken& token);
    void OpenBlock(BlockOpener opener);
    void CloseBlock(BlockOpener expected);

    // text_literals.cpp. Each scanner starts after the opening mark, appends the body, and is false when the input
    // ended inside of it.
    bool ScanCharText(std::string& body);
    bool ScanText(std::string& body, bool isDocument);
    void TakePlainRun(std::string& body);
    bool CopyEmbeddedExpression(std::string& body);
    TokenKind ScanRawText(std::string& body);
    void CopyRawText(std::string& copy);
    std::optional<RawDelimiter> ReadRawDelimiter(std::string& written, bool isQuiet);
    bool ReadRawBody(const RawDelimiter& delimiter, std::string& body);
    void ScanTextToken(LexToken& token, bool isDocument);

    // directive_lines.cpp
    void RunDirective();

    /// Whether the message about to be reported is printed; counts it either way.
    bool TakeMessage();

    int current = kEndOfInput;
    const char* cursor = nullptr;  ///< Just past the current character.
    const char* limit = nullptr;
    uint32_t line = 0;
    FileIndex file = kNoFile;

    std::vector<std::unique_ptr<Input>> inputs;  ///< Those from `inputCount` on wait to be used again.
    size_t inputCount = 0;
    uint64_t lastInputId = 0;

    Modes modes;
    Layout layout;
    bool spaceBefore = false;
    uint32_t openDocuments = 0;  ///< Text documents whose body the caller is reading.
    uint32_t errorCount = 0;
    uint32_t warningCount = 0;
    uint32_t printedMessageLimit = 0;
    uint32_t printedMessages = 0;
    uint64_t unprintedMessages = 0;
    bool isLastMessagePrinted = true;  ///< For a line that belongs to the message before it.

    SourceFiles files;
    SymbolTable symbols;
    std::unique_ptr<QXPreprocessor> preprocessor;
};

/// While it lives, the lexer reads this text as an expression of its own: it holds no directives, indentation means
/// nothing in it, and its end is the end of the input. The caller keeps the text alive.
class NestedText {
public:
    NestedText(QXLexer& lexer, std::string_view text);
    NestedText(QXLexer& lexer, std::string_view text, uint32_t line, FileIndex file);
    ~NestedText();

    NestedText(const NestedText&) = delete;
    NestedText& operator=(const NestedText&) = delete;

    /// How much of the text lies before the lexer's current character; nothing while it is inside a macro.
    std::optional<size_t> Consumed() const;

private:
    QXLexer& lexer;
    QXLexer::Modes outerModes;
    QXLexer::Layout outerLayout;
    InputId input;
};

}  // namespace orvak
