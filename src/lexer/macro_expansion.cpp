/*
 * Turns a call of a function-like macro into its replacement text: ExpandMacroCall reads the
 * arguments, checks their number and lets a MacroExpander walk the body from left to right. `rest`
 * is what remains of the body and `output` what has been built so far. Marks such as `##` wait in
 * `marks` until CopyWord spends them on the next word, which is also where parameters are
 * replaced. `###` takes its count back out of `output`, and a bad count gives up the whole
 * expansion.
 */
#include "lexer/macro_expansion.h"

#include <algorithm>
#include <span>

#include "lexer/characters.h"
#include "lexer/macro_arguments.h"
#include "lexer/preprocessor.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using TextKind = EmbeddedBrackets::TextKind;

/// Builds one expansion. Parameters are replaced in code, the embedded expressions of texts included, but nowhere else
/// in a literal.
class MacroExpander {
public:
    // Keeps views of the macro and the arguments, not copies, so both must outlive the expander.
    MacroExpander(QXLexer& lexer, const Macro& macro, std::span<const std::string> arguments)
        : lexer(lexer), parameters(macro.parameters), arguments(arguments), rest(macro.body) {}

    std::optional<std::string> Expand() {
        while (!rest.empty()) {
            if (IsNameStart(rest[0])) {
                CopyWord();
            } else if (rest[0] != '#' || AtNumberSuffix()) {
                CopyCodeItem();
            } else if (!ReadMark()) {
                return std::nullopt;
            }
        }
        if (!brackets.IsBalanced()) lexer.Error("Unterminated bracket in preprocessor expression");
        return std::move(output += ' ');
    }

private:
    /// What `#`, `##` and `###` ask for the next word.
    struct Marks {
        bool stringify = false;
        bool paste = false;
        // Unlike the other two marks, a count survives punctuation and waits for a word: `3###(x`
        // becomes `(xxx`.
        std::optional<double> repeatCount;
    };

    // `count` may exceed what is left, as when a text lacks its closing quote or the body ends in
    // a backslash. `substr` cuts it down by itself, but `remove_prefix` must not be given more
    // than the size.
    void Copy(size_t count) {
        output += rest.substr(0, count);
        rest.remove_prefix(std::min(count, rest.size()));
    }

    void TrimOutput() { output.resize(TrimTrailingSpace(output).size()); }

    // In `1.#INF` and `1.#IND` the `#` belongs to a number, so it is copied and not read as a
    // mark.
    bool AtNumberSuffix() const {
        return output.ends_with("1.") && (rest.starts_with("#INF") || rest.starts_with("#IND"));
    }

    void CopyCodeItem() {
        if (marks.stringify) lexer.Error("# has no argument");
        if (marks.paste) lexer.Error("## has no argument");
        marks.stringify = marks.paste = false;

        const char character = rest[0];
        Copy(1);
        if (character == '"') {
            CopyText(TextKind::kQuoted);
        } else if (character == '{' && rest.starts_with('"')) {
            Copy(1);
            CopyText(TextKind::kDocument);
        } else if (character == '\'') {
            while (!rest.empty() && rest[0] != '\'') CopyTextCharacter();
            Copy(1);
        } else if (character == '@') {
            CopyRawText();
        } else if (character == '[') {
            brackets.Open();
        } else if (character == ']') {
            if (const auto resumed = brackets.Close()) CopyText(*resumed);
        }
    }

    void CopyTextCharacter() { Copy(rest[0] == '\\' ? 2 : 1); }

    void CopyText(TextKind kind) {
        const std::string_view closer = kind == TextKind::kDocument ? "\"}" : "\"";
        while (!rest.empty() && !rest.starts_with(closer)) {
            // Leaves the `[` for Expand, which then treats what follows as code. With `x` standing
            // for 5, the body `"[x] x"` gives `"[5] x"`: the second `x` is text again.
            if (rest[0] == '[') return brackets.Interrupt(kind);
            CopyTextCharacter();
        }
        Copy(closer.size());
    }

    void CopyRawText() {
        // By default the character after the `@` is the delimiter, so `@/a/` ends at the second
        // slash. `@(END)` makes it `END`, and the search starts behind the opening so that it
        // doesn't find itself. With no closing delimiter, the rest of the body is copied.
        std::string_view delimiter = rest.substr(0, 1);
        size_t openingLength = 1;
        if (rest.starts_with("{\"")) {
            delimiter = "\"}";
            openingLength = 2;
        } else if (const size_t close = rest.find(')'); rest.starts_with('(') && close != rest.npos) {
            delimiter = rest.substr(1, close - 1);
            openingLength = close + 1;
        }
        const size_t end = rest.find(delimiter, openingLength);
        Copy(end == rest.npos ? rest.size() : end + delimiter.size());
    }

    bool ReadMark() {
        // The longest mark is tried first, because `###` also begins with `##`.
        if (ConsumePrefix(rest, "###")) {
            marks.repeatCount = TakeRepeatCount();
            if (!marks.repeatCount) return false;
        } else if (ConsumePrefix(rest, "##")) {
            marks.paste = true;
        } else {
            rest.remove_prefix(1);
            marks.stringify = true;
        }
        rest = TrimLeadingSpace(rest);
        return true;
    }

    /// The last word of the output, which may be a macro that names a number.
    std::optional<double> TakeRepeatCount() {
        TrimOutput();
        // The count has already been copied to the output, parameters replaced. For a body `n###x`
        // called with 3 and `ab`, the output ends in `3`; that is removed here, and CopyWord then
        // writes `ababab`.
        const auto start = std::find_if_not(output.rbegin(), output.rend(), IsNameCharacter).base();
        std::string word(start, output.end());
        output.erase(start, output.end());

        // A name is scanned by the lexer, so that a macro can supply the number. At the nesting
        // limit it is no longer looked up, which ends a macro whose count depends on itself.
        if (IsNameStart(CharAt(word, 0)) && lexer.GetInputDepth() < kMaxCountNesting) {
            LexToken token;
            {
                const NestedText input(lexer, word);
                lexer.ScanToken(token);
            }
            if (token.Is(TokenKind::kInteger)) word = token.text;
        }
        const NumberLiteral count = ParseIntegerText(word);
        if (count.isValid && !word.empty()) return count.value;
        lexer.Error("bad repeat count %s", word.c_str());
        return std::nullopt;
    }

    void CopyWord() {
        const Marks pending = std::exchange(marks, {});
        const std::string_view word = ConsumeWhile(rest, IsNameCharacter);
        const auto parameter = std::ranges::find(parameters, word);
        std::string text =
            parameter == parameters.end() ? std::string(word) : arguments[parameter - parameters.begin()];

        // Removes the blanks before the mark; ReadMark has skipped those after it, so `a ## b`
        // becomes `ab`.
        if (pending.paste) TrimOutput();
        if (pending.stringify) text = Stringified(text);
        // `f(a, ##rest)` loses its comma along with an empty argument.
        if (pending.paste && text.empty() && !pending.repeatCount && output.ends_with(',')) output.pop_back();

        double copies = pending.repeatCount.value_or(1);
        // The text is written before the count is tested: 3 gives three copies, and 1 or less
        // gives one. An empty text stops at once, since it would never reach the size limit
        // however large the count.
        do output += text;
        while (--copies > 0 && !text.empty() && output.size() <= kMaxExpansionSize);
    }

    static std::string Stringified(std::string_view text) {
        StringEditor escaped;
        escaped.Add(text).QXStrEscape(0, text.size());
        return StrCat("\"", escaped.View(), "\"");
    }

    /// Reading a count may expand a macro that reads a count.
    static constexpr size_t kMaxCountNesting = 200;

    QXLexer& lexer;
    std::span<const std::string> parameters;
    std::span<const std::string> arguments;
    std::string_view rest;
    std::string output;
    EmbeddedBrackets brackets;
    Marks marks;
};

}  // namespace

std::optional<std::string> ExpandMacroCall(QXLexer& lexer, const Macro& macro) {
    const auto arguments = MacroArgumentReader(lexer).ReadMacroArguments(macro);
    if (!arguments) return std::nullopt;
    // CopyWord uses a parameter's position as an index into the arguments, so the two counts must
    // be equal before a body is expanded.
    if (arguments->size() != macro.parameters.size()) {
        lexer.Error("incorrect number of macro arguments");
        return std::nullopt;
    }
    return MacroExpander(lexer, macro, *arguments).Expand();
}

}  // namespace orvak
