/*
 * Compiles, copies or quotes patterns for scripts. RegexBuiltin reads the operation from a
 * trailing number, then passes the other arguments to RegexFromValue or escapes a text itself.
 * RegexFromValue takes the program from an existing datum or compiles a new one, and both ways end
 * in Install, which writes the program, pattern and flags into the datum's vars. What can't be
 * done goes through Refuse, which gives null if the runtime error returns.
 */
#include "server/builtins/receivers.h"
#include "server/builtins/regex/compiled_regex.h"
#include "server/builtins/regex/regex_datum.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/types.h"
#include "server/procs/call_stack.h"
#include "server/procs/runtime_errors.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

enum class RegexOperation : uint32_t { kCompile = 0, kQuote = 1, kQuoteReplacement = 2 };

OwnedValue Refuse(std::string_view message) {
    RuntimeError(message);
    return {};
}

// The control characters come last: done first, the backslashes they bring in would be escaped
// again by the other step. "a+b" becomes "a\+b".
std::string QuotePattern(std::string_view text) {
    std::string quoted = StringEditor().AddEscaped(text, R"(\^$*+?.()|{}[])", "\\").DetachStr();
    ReplaceAll(quoted, "\t", "\\t");
    ReplaceAll(quoted, "\n", "\\n");
    ReplaceAll(quoted, "\r", "\\r");
    return quoted;
}

/// Gives the program to the target, or to a new datum when that is null.
OwnedValue Install(Value target, SharedRegexProgram program, OwnedValue pattern, OwnedValue flags) {
    // Held before any var is written: when a datum is filled from itself, these are the very
    // values being replaced.
    const RootedValue heldPattern(std::move(pattern)), heldFlags(std::move(flags));
    const Value type = TypePathToValue(FindStringId("/regex"));
    RootedValue regex(target.IsNull() && !type.IsNull() ? CreateInstanceNoNew(RunningUsr(), type) : OwnedValue(target));
    const OwnedValue compiled(
        NewInternalObject(InternalKind::kRegex, std::make_unique<CompiledRegex>(std::move(program))));
    // Checked before the first write, so a target keeps its old pattern when the internal object
    // can't be made. A world without the type also ends here, unless a target was given.
    if (regex->IsNull() || compiled->IsNull()) return {};

    SetObjVar(regex.Get(), FixedName::kBinobj, compiled.Get());
    SetObjVar(regex.Get(), FixedName::kName, heldPattern.Get());
    SetObjVar(regex.Get(), FixedName::kFlags, heldFlags.Get());
    return regex.Take();
}

OwnedValue RegexFromValue(Value target, Value pattern, const ScriptText& flags) {
    if (!pattern.IsString()) {
        // A copy shares the program of its source instead of compiling the pattern again.
        SharedRegexProgram program = IsRegexDatum(pattern) ? RegexProgramOf(pattern) : nullptr;
        if (!program) return Refuse("Invalid regex");
        return Install(target, std::move(program), OwnedValue(GetVarValueQuiet(pattern, FixedName::kName)),
                       OwnedValue(GetVarValueQuiet(pattern, FixedName::kFlags)));
    }

    std::string error;
    std::optional<RegexProgram> program = regcomp(StringText(pattern.datum), flags.Bytes(), &error);
    if (!program) return Refuse("Regex fail: " + error);
    return Install(target, std::make_shared<const RegexProgram>(std::move(*program)), OwnedValue(pattern),
                   OwnedValue(flags.Size() == 0 ? kNullValue : flags.AsValue()));
}

}  // namespace

bool IsRegexDatum(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    return datum && datum->flags.Has(TypeFlag::kRegex);
}

OwnedValue RegexBuiltin(std::span<const Value> args) {
    if (args.empty()) return {};
    const auto operation = static_cast<RegexOperation>(FloatToU32Clamped(ValueToFloat(args.back())));
    // Only a number is taken off: ("a.b", 1) leaves one text to quote, while ("a", "g") keeps both
    // and counts on ValueToFloat giving 0, which compiles.
    if (args.back().IsNumber()) args = args.first(args.size() - 1);
    if (args.empty()) return Refuse("Wrong number of arguments in regex operation");

    if (operation == RegexOperation::kCompile) {
        // A datum in front is the target only when something follows it; alone, it is the pattern
        // to copy. The bool then serves as the number of arguments to skip, 0 or 1.
        const bool hasTarget = args.size() >= 2 && IsRegexDatum(args[0]);
        const std::span<const Value> rest = args.subspan(hasTarget);
        return RegexFromValue(hasTarget ? args[0] : kNullValue, rest[0],
                              ScriptText(rest.size() > 1 ? rest[1] : kNullValue));
    }

    const std::string_view text = ScriptText(args[0]).Bytes();
    // The cast lets any number through, so an operation such as 7 is turned away here.
    if (!args[0].IsString() || operation > RegexOperation::kQuoteReplacement) return Refuse("Unknown regex operation");
    // For a replacement only the dollar sign is special: "$5" becomes "$$5", which AppendExpanded
    // turns back into "$5".
    return TextResult(operation == RegexOperation::kQuote ? QuotePattern(text)
                                                          : StringEditor().AddEscaped(text, "$", "$").DetachStr());
}

}  // namespace orvak::server
