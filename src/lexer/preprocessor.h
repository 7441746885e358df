#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/include_resolver.h"
#include "lexer/lexer.h"
#include "lexer/macro_table.h"

namespace orvak {

/// An expansion beyond this size is taken for a runaway.
inline constexpr size_t kMaxExpansionSize = size_t{1} << 20;

/// One of the two is not empty.
struct MacroReplacement {
    std::string_view stored;
    std::string computed;
};

/// Whether the line is, so far, an `#error` or `#warn`, whose text may hold stray quotes.
bool IsMessageDirective(std::string_view line);

/// Acts on directives and expands macros as its lexer meets them; there is no separate pass. It reports through the
/// lexer.
class QXPreprocessor {
public:
    explicit QXPreprocessor(QXLexer& lexer);

    /// `line` is what follows the `#`.
    void DoDirective(std::string_view line);

    /// Whether the source is in a branch that is not taken, where only conditional directives count.
    bool IsSkipping() const { return !conditions.empty() && conditions.back().branch != Branch::kTaken; }

    /// Gives up the conditionals that are being skipped. Returns where the outermost of them began.
    SourcePlace StopSkipping();

    const MacroTable& Macros() const { return macros; }
    bool IsDefined(Symbol name) const;

    /// A quick test, which is false for nearly every word.
    bool MayReplace(Symbol name) const {
        return macros.Find(name) || name == Symbol::kFileMacro || name == Symbol::kLineMacro;
    }

    /// What the word just read stands for, reading its arguments if it takes any. Nothing when it stays a word.
    std::optional<MacroReplacement> GetMacroReplacement(Symbol name);

    /// While off, no word is replaced. Returns the previous setting.
    bool SetExpansion(bool on) { return std::exchange(expands, on); }

    IncludeResolver& Includes() { return includes; }

private:
    enum class Branch : uint8_t {
        kTaken,
        kAwaited,    ///< Skipped, and no branch of this conditional has been taken yet.
        kExhausted,  ///< Skipped, as all further branches will be.
    };

    struct Conditional {
        Branch branch;
        SourcePlace place;  ///< Of its `#if`.
    };

    void OpenConditional(bool isTrue);
    void DoElse(std::optional<std::string_view> condition);
    void DoEndif();
    void DoDefine(std::string_view rest);
    void DefineFileDir(std::string_view value);
    void ParseMacroParams(std::string_view& rest, Macro& macro);
    Symbol ParseMacroName(std::string_view& rest);
    Symbol ParseLoneMacroName(std::string_view rest);

    // pragmas.cpp
    void DoPragma(std::string_view rest);
    void SetWarningLevels(WarningLevel level);
    bool SetWarningItem(LexToken& token, WarningLevel level);

    QXLexer& lexer;
    MacroTable macros;
    IncludeResolver includes;
    std::vector<Conditional> conditions;
    bool expands = true;
};

}  // namespace orvak
