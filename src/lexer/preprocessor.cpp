/*
 * Carries out directives and supplies macro replacements while the lexer reads. DoDirective
 * recognises the name and passes on the rest of the line; `conditions` holds the open
 * conditionals, and the innermost one decides whether source is being skipped. DoDefine fills
 * `macros`, from which GetMacroReplacement later answers for words in the source. The two meet in
 * conditions, which are evaluated with this preprocessor at hand.
 */
#include "lexer/preprocessor.h"

#include "lexer/characters.h"
#include "lexer/condition_evaluator.h"
#include "lexer/macro_expansion.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/library_version.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

enum class Directive {
    kInclude,
    kDefine,
    kUndef,
    kIf,
    kIfdef,
    kIfndef,
    kElse,
    kElif,
    kEndif,
    kError,
    kWarn,
    kPragma,
    kUnknown
};

// Names are matched as prefixes in this order, so `ifdef` and `ifndef` must come before `if`.
// Otherwise `ifdef X` would be read as `if` with the condition `def X`.
constexpr std::pair<std::string_view, Directive> kDirectives[] = {
    {"include", Directive::kInclude}, {"define", Directive::kDefine}, {"undef", Directive::kUndef},
    {"ifdef", Directive::kIfdef},     {"ifndef", Directive::kIfndef}, {"if", Directive::kIf},
    {"elif", Directive::kElif},       {"else", Directive::kElse},     {"endif", Directive::kEndif},
    {"error", Directive::kError},     {"warn", Directive::kWarn},     {"pragma", Directive::kPragma},
};

/// Takes the directive's name off the line. A name need not end at a word boundary: "warning" is "warn".
Directive RecogniseDirective(std::string_view& line) {
    line = TrimLeadingSpace(line);
    for (const auto& [name, directive] : kDirectives) {
        if (ConsumePrefix(line, name)) return directive;
    }
    return Directive::kUnknown;
}

bool OpensConditional(Directive directive) {
    return directive == Directive::kIf || directive == Directive::kIfdef || directive == Directive::kIfndef;
}

bool ContinuesConditional(Directive directive) {
    return directive == Directive::kElse || directive == Directive::kElif || directive == Directive::kEndif;
}

Macro PlainMacro(std::string body) {
    Macro macro;
    macro.body = std::move(body);
    return macro;
}

}  // namespace

bool IsMessageDirective(std::string_view line) {
    const Directive directive = RecogniseDirective(line);
    return directive == Directive::kError || directive == Directive::kWarn;
}

// Interns a name through the lexer, so the lexer's symbols must be ready before this runs.
QXPreprocessor::QXPreprocessor(QXLexer& lexer) : lexer(lexer), includes(lexer) {
    macros.Define(Symbol::kQxVersion, PlainMacro(std::to_string(kOrvakVersion)));
    macros.Define(lexer.Intern("ZALK_VERSION"), PlainMacro(std::to_string(kOrvakVersion)));
    macros.Define(Symbol::kQxBuild, PlainMacro(std::to_string(kOrvakBuild)));
}

void QXPreprocessor::DoDirective(std::string_view line) {
    std::string_view rest = line;
    const Directive directive = RecogniseDirective(rest);
    if (IsSkipping() && !ContinuesConditional(directive)) {
        // A conditional inside skipped source is pushed without evaluating its condition, so that
        // its `#endif` doesn't close the outer one. As it starts out exhausted, its `#else` can't
        // switch the source back on. Other directives here, unknown ones included, are dropped
        // without a message.
        if (OpensConditional(directive)) conditions.push_back({Branch::kExhausted, lexer.Here()});
        return;
    }
    switch (directive) {
        case Directive::kInclude: return includes.DoInclude(rest);
        case Directive::kDefine: return DoDefine(rest);
        case Directive::kUndef: return macros.UndefineNewest(ParseLoneMacroName(rest));
        case Directive::kIf: return OpenConditional(EvaluateCondition(lexer, *this, rest));
        case Directive::kIfdef: return OpenConditional(IsDefined(ParseLoneMacroName(rest)));
        case Directive::kIfndef: return OpenConditional(!IsDefined(ParseLoneMacroName(rest)));
        case Directive::kElse: return DoElse(std::nullopt);
        case Directive::kElif: return DoElse(rest);
        case Directive::kEndif: return DoEndif();
        case Directive::kError: return lexer.Error("#%s", std::string(line).c_str());
        case Directive::kWarn: return lexer.Warning("#%s", std::string(line).c_str());
        case Directive::kPragma: return DoPragma(rest);
        case Directive::kUnknown: return lexer.Error("unknown directive %s\n", std::string(line).c_str());
    }
}

void QXPreprocessor::OpenConditional(bool isTrue) {
    // Conditionals nest at most this deep; one more is refused and reported as a fault.
    constexpr size_t kMostOpenConditionals = 65535;
    if (conditions.size() >= kMostOpenConditionals) return InternalBugPrinter("Preprocessor stack overflow!\n");
    // A false condition leaves the conditional waiting, so that a later `#elif` or `#else` can
    // still be taken.
    conditions.push_back({isTrue ? Branch::kTaken : Branch::kAwaited, lexer.Here()});
}

void QXPreprocessor::DoElse(std::optional<std::string_view> condition) {
    if (conditions.empty()) return lexer.Error("unexpected #else");
    Branch& branch = conditions.back().branch;
    // After a taken branch the later ones are skipped, and their conditions are not even
    // evaluated. For `#if 0`, `#elif 1`, `#else` the state goes from awaited to taken to
    // exhausted.
    if (branch != Branch::kAwaited) {
        branch = Branch::kExhausted;
    } else if (!condition || EvaluateCondition(lexer, *this, *condition)) {
        branch = Branch::kTaken;
    }
}

void QXPreprocessor::DoEndif() {
    if (conditions.empty()) return lexer.Error("unexpected #endif");
    conditions.pop_back();
}

SourcePlace QXPreprocessor::StopSkipping() {
    SourcePlace skippedFrom;
    while (IsSkipping()) {
        skippedFrom = conditions.back().place;
        conditions.pop_back();
    }
    return skippedFrom;
}

bool QXPreprocessor::IsDefined(Symbol name) const {
    // The main-file macro need not be in the table: whether it is defined depends on where the
    // lexer stands at the moment.
    return macros.Find(name) || (name == Symbol::kMainMacro && lexer.InMainFile());
}

Symbol QXPreprocessor::ParseMacroName(std::string_view& rest) {
    rest = TrimLeadingSpace(rest);
    // The character that ends the name stays in `rest`, which lets DoDefine see whether a
    // parenthesis follows directly. `F(x)` takes a parameter, while `F (x)` is a plain macro whose
    // body starts with the blank.
    const std::string_view name = ConsumeUntil(rest, "( \t");
    if (name.empty()) lexer.Error("invalid macro name");
    return lexer.Intern(name);
}

Symbol QXPreprocessor::ParseLoneMacroName(std::string_view rest) {
    const Symbol name = ParseMacroName(rest);
    rest = TrimLeadingSpace(rest);
    if (!rest.empty()) lexer.Error("unexpected trailing text: '%s'\n", std::string(rest).c_str());
    return name;
}

void QXPreprocessor::DoDefine(std::string_view rest) {
    const Symbol name = ParseMacroName(rest);
    Macro macro;
    macro.isFunctionLike = ConsumePrefix(rest, "(");
    if (macro.isFunctionLike) {
        ParseMacroParams(rest, macro);
    } else if (name == Symbol::kFileDir) {
        // This name stores a resolved folder instead of the text as written.
        return DefineFileDir(TrimSpace(rest));
    }
    // Only the project file itself may switch debugging on.
    if (name == Symbol::kDebug && macro.parameters.empty() && !lexer.InMainFile()) return;
    macro.body = rest;
    macros.Define(name, std::move(macro));
}

void QXPreprocessor::DefineFileDir(std::string_view value) {
    StringEditor dequoted;
    dequoted.AddDequoted(value);
    const std::string folder = lexer.ResolveFileName(value.starts_with('"') ? dequoted.View() : value);
    // When access is refused, the previous definition stays in force and nothing is reported here.
    // An empty folder stands for the current one.
    if (lexer.MayAccessFile(folder))
        macros.Define(Symbol::kFileDir, PlainMacro(GetRealPath(folder.empty() ? "." : folder)));
}

void QXPreprocessor::ParseMacroParams(std::string_view& rest, Macro& macro) {
    rest = TrimLeadingSpace(rest);
    // `F()` is function-like but has no parameters, so a call still needs its parentheses.
    if (ConsumePrefix(rest, ")")) return;
    do {
        // Tested at the start of the next round, since only a further parameter shows that the
        // variadic one was not last.
        if (macro.isVariadic) lexer.Error("variadic argument must be last\n");
        rest = TrimLeadingSpace(rest);
        std::string_view name = ConsumeWhile(rest, IsNameCharacter);
        // `rest...` names the variadic parameter `rest`; a bare `...` is reached in the body as
        // `__VA_ARGS__`.
        if (ConsumePrefix(rest, "...")) {
            macro.isVariadic = true;
            if (name.empty()) name = "__VA_ARGS__";
        }
        if (name.empty()) lexer.Error("empty macro argument\n");
        // The same limit holds when a call is read, so a definition can't ask for more arguments
        // than a call can pass.
        if (macro.parameters.size() == kMaxMacroParameters) return lexer.Error("too many macro arguments\n");
        macro.parameters.emplace_back(name);
        rest = TrimLeadingSpace(rest);
    } while (ConsumePrefix(rest, ","));
    if (!ConsumePrefix(rest, ")")) lexer.Error("missing ')' in macro definition");
}

std::optional<MacroReplacement> QXPreprocessor::GetMacroReplacement(Symbol name) {
    // Must come before any expansion, because reading the arguments of a call moves the lexer
    // forward.
    if (!expands) return std::nullopt;
    const Macro* macro = macros.Find(name);
    // The result only views the stored body. That stays valid even if the macro is undefined while
    // the lexer is reading it, because the table keeps old definitions.
    if (macro && !macro->isFunctionLike) return MacroReplacement{macro->body, {}};

    std::optional<std::string> text;
    if (macro) {
        text = ExpandMacroCall(lexer, *macro);
    } else if (name == Symbol::kFileMacro) {
        text = StrCat(" \"", ConvertSlashes(lexer.GetSourceFiles().PathOf(lexer.GetFileIndex())), "\" ");
    } else if (name == Symbol::kLineMacro) {
        text = StrFormat(" %u ", lexer.GetLine());
    }
    // Covers an ordinary word as well as a function-like macro without a usable argument list;
    // both stay words.
    if (!text) return std::nullopt;
    return MacroReplacement{{}, std::move(*text)};
}

}  // namespace orvak
