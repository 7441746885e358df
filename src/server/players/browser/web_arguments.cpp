// The arguments of a browser's typed line: what each word may be, whether it fits the next argument of each verb, and
// the question that the browser is asked when an argument is missing.

#include <algorithm>
#include <charconv>

#include "net/links/net_msg.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_array.h"
#include "server/model/values/value_text.h"
#include "server/players/browser/web_command.h"
#include "server/players/client_messages.h"
#include "server/players/commands/client_values.h"
#include "server/players/commands/command_queue.h"
#include "server/players/commands/typed_names.h"
#include "server/players/commands/verb_commands.h"
#include "server/players/output/client_sending.h"
#include "utils/game_text/command_words.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

using to_server::CommandKind;

// Unlike kAtomTypes below, this set counts an entry that takes anything as one that takes objects.
// CollectArgCandidatesForType uses it to decide whether to search the shown objects, while
// ArgKindFitsType uses the narrower set to decide when to be strict about an argument's kind.
constexpr InputTypes kObjectTypes{InputType::kMob, InputType::kObj, InputType::kTurf, InputType::kArea,
                                  InputType::kAnything};
constexpr InputTypes kAtomTypes{InputType::kMob, InputType::kObj, InputType::kTurf, InputType::kArea};
constexpr InputTypes kOpenTextTypes{InputType::kText, InputType::kMessage, InputType::kPassword, InputType::kColor};
constexpr InputTypes kFileTypes{InputType::kFile, InputType::kIcon, InputType::kSound};
// The mask for what a file prompt passes on to the browser. It keeps the null bit beside the file
// types, so an argument that may be left out is still marked so in the prompt.
constexpr InputTypes kFilePromptTypes{InputType::kFile, InputType::kIcon, InputType::kSound, InputType::kNull};
// Both the size of the table below and the bound that RunWebCandidate checks before it indexes the
// table. A new step word that steps needs a new direction and a higher bound together.
constexpr uint32_t kFirstStepThatDoesNotStep = 9;
/// The direction of each step word that steps.
constexpr uint8_t kStepDirections[kFirstStepThatDoesNotStep] = {0,          kNorth,     kSouth,     kEast,     kWest,
                                                                kNortheast, kNorthwest, kSoutheast, kSouthwest};

// Looks at the opening quote alone, so a word whose closing quote is not typed yet counts as
// quoted too. Empty text does not.
bool IsQuoted(std::string_view text, char quote) {
    return text.starts_with(quote);
}

// While this holds, the first word after the verb names the object that offers the verb, not an
// argument. ApplyArgToCandidate sets the flag that ends it.
bool IsUnfixedVerb(const WebCandidate& candidate) {
    return candidate.kind == CandidateKind::kVerb && !candidate.flags.Has(CandidateFlag::kSourceFixed);
}

/// A decimal number at the start of the text that runs to a space or the end.
std::optional<float> LeadingNumber(std::string_view text) {
    // "12 north" gives 12 and "12a" gives nothing, since the number must run to a space or the
    // end. Empty text gives nothing either, as from_chars reports an error for it.
    float number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end is compared first, so that the character there is read only when there is one.
    const bool isEnded = end == text.data() + text.size() || *end == ' ';
    return error == std::errc() && isEnded ? std::optional(number) : std::nullopt;
}

/// The text of a quoted word, without its quotes; a backslash keeps the character after it.
std::string QuotedWordText(std::string_view text) {
    return UnquoteCommandWord(FirstCommandWord(text).text);
}

// ArgumentRule takes its source before its range and ArgEntry the other way round. Both are filled
// by position, here and in CandidateArgEntries, so a field added to either must be placed in both.
ArgumentRule RuleOf(const ArgEntry& entry) {
    return {entry.types, entry.source, entry.range};
}

// Adds the shown objects that the word names and that the entry's rule accepts. The candidates for
// a word are gathered by appending, so what `out` held before stays in it.
void FindObjectArgs(ServerClient& client, NameMatcher matcher, std::string_view typed, uint32_t suffix,
                    const ArgEntry& entry, std::vector<WebArg>& out) {
    for (const Value object : ShownObjects(client)) {
        // A suffix of 0 means that the word carried none. With one, the object must have that
        // packed reference and still match by name: the suffix narrows the match and does not
        // replace it.
        if (suffix != 0 && PackValue(object) != suffix) continue;
        if (!MatchesName(matcher, typed, ObjectName(object))) continue;
        if (CanUseArgument(client, object, RuleOf(entry), kNullValue))
            out.push_back({.kind = ArgKind::kValue, .value = OwnedValue(object)});
    }
}

// Adds the readings that the word can have for one entry. There may be several, as when an entry
// takes both numbers and objects, or none, as when an unquoted word meets a plain text entry;
// CollectArgCandidates then decides what to do with the word.
void CollectArgCandidatesForType(ServerClient& client, NameMatcher matcher, std::string_view typed, uint32_t suffix,
                                 const ArgEntry& entry, std::vector<WebArg>& out) {
    const InputTypes bare = entry.Bare();
    // At the last word with nothing typed yet, an opening quote is offered as the start of a text
    // or a file name. A whole-word match on empty text offers none.
    const bool isBeingTyped = typed.empty() && matcher == NameMatcher::kPartial;
    if (bare.Has(InputType::kNum)) {
        if (const std::optional<float> number = LeadingNumber(typed))
            out.push_back({.kind = ArgKind::kValue, .value = OwnedValue(MakeNumberValue(*number))});
    }
    if (bare.Has(kFileTypes)) {
        if (isBeingTyped) out.push_back({.kind = ArgKind::kLoneQuote, .text = "'"});
        if (IsQuoted(typed, '\'')) out.push_back({.kind = ArgKind::kFileName, .text = QuotedWordText(typed)});
    }
    if (bare.Has(kOpenTextTypes)) {
        if (isBeingTyped) out.push_back({.kind = ArgKind::kLoneQuote, .text = "\""});
        // The text keeps its quotes here, and the number 1 marks that it came from a quoted word.
        // ResolveWebArgs takes 0 to mean an unquoted text, which swallows the rest of the line.
        if (IsQuoted(typed, '"')) out.push_back({.kind = ArgKind::kQuoted, .text = std::string(typed), .number = 1});
    }
    // Equality, not membership: an entry that takes command text among other types does not offer
    // the rest of the line here. FitArgToType can still fall back on it.
    if (bare == InputTypes{InputType::kCommandText})
        out.push_back({.kind = ArgKind::kRestOfLine, .text = std::string(typed)});
    // An entry with no bare type and no list sets no limit on the word, so the word is kept as it
    // stands.
    if (!typed.empty() && bare.IsEmpty() && !entry.IsList())
        out.push_back({.kind = ArgKind::kFreeWord, .text = std::string(typed)});
    // A quoted word is a text or a file name, so it asks for no list and names no object.
    if (IsQuoted(typed, '"') || IsQuoted(typed, '\'')) return;
    const uint32_t objectBits = entry.types.Bits() & kAtomTypes.Bits();
    if (entry.source == SourceKind::kWorld) {
        out.push_back({.kind = ArgKind::kWorldList, .number = objectBits});
    } else if (entry.source == SourceKind::kList) {
        // The range goes above bit 23 and the object types below it: a range of 3 with object bits
        // of 1 gives 0x03000001.
        out.push_back({.kind = ArgKind::kProcList, .number = uint32_t{entry.range} << 24 | objectBits});
    } else if (entry.types.Has(kObjectTypes)) {
        FindObjectArgs(client, matcher, typed, suffix, entry, out);
    }
}

/// Whether an argument of this kind can be given where the entry wants one.
bool ArgKindFitsType(const WebArg& arg, const ArgEntry& entry) {
    // A null value counts as empty as well, since CollectArgCandidates adds one to stand for an
    // optional entry that the word passes over.
    const bool isEmpty = arg.kind == ArgKind::kEmpty || (arg.kind == ArgKind::kValue && arg.value->IsNull());
    if (isEmpty) return entry.IsOptional();
    // An entry that names no atom type and has no list takes any argument that is not empty. The
    // checks below are for entries that want an object or a list.
    if (!entry.IsList() && !entry.types.Has(kAtomTypes)) return true;
    // Texts and lists yet to be expanded pass, and values go on to the check of their tag. Other
    // kinds, such as a file name or a lone quote, cannot stand for an object.
    switch (arg.kind) {
        case ArgKind::kQuoted:
        case ArgKind::kRestOfLine:
        case ArgKind::kWorldList:
        case ArgKind::kProcList: return true;
        case ArgKind::kValue: break;
        default: return false;
    }
    const InputTypes types = entry.types;
    // Only the four atom tags are held against the entry's types. Another value, such as a number,
    // passes here and is left to CanUseArgument, which FitArgToType asks next.
    switch (arg.value->tag) {
        case ValueTag::kTurf: return types.Has({InputType::kTurf, InputType::kAnything});
        case ValueTag::kObj: return types.Has({InputType::kObj, InputType::kAnything});
        case ValueTag::kMob: return types.Has({InputType::kMob, InputType::kAnything});
        case ValueTag::kArea: return types.Has({InputType::kArea, InputType::kAnything});
        default: return true;
    }
}

/// Whether the argument can be the one of the entry, and, when it can, what of the line it takes.
bool FitArgToType(ServerClient& client, WebArg& arg, const WebCommand& command, const ArgEntry& entry) {
    // The tests run from text through number, file and object to command text, and the first that
    // fits wins. Text is read again from the line, not from the argument, so `arg` is rewritten to
    // hold what the entry takes; the caller passes a copy because candidates may read one word
    // differently.
    const std::string_view typed = command.Rest();
    const InputTypes bare = entry.Bare();
    // A pending list has nothing to check yet, and a choice came out of the entry's own list, so
    // neither is tested against the types.
    if (arg.kind == ArgKind::kListPending || arg.kind == ArgKind::kChoice) return true;
    const bool isTextual = arg.kind == ArgKind::kQuoted || arg.kind == ArgKind::kFreeWord ||
                           (arg.kind == ArgKind::kLoneQuote && arg.text == "\"");
    // With `"red ball" box` left on the line the text is `red ball`. With `red ball` unquoted, a
    // text entry takes all of it, while an entry without bare types takes only `red`.
    if ((bare.Has(kOpenTextTypes) || (!typed.empty() && bare.IsEmpty())) && isTextual) {
        if (IsQuoted(typed, '"')) {
            arg = {.kind = ArgKind::kQuoted, .text = QuotedWordText(typed), .number = 1};
        } else if (bare.Has(kOpenTextTypes)) {
            arg = {.kind = ArgKind::kQuoted, .text = std::string(typed)};
        } else {
            // A lone quote becomes a quoted text, so that the later steps see a text argument; a
            // free word stays a free word.
            arg = {.kind = arg.kind == ArgKind::kLoneQuote ? ArgKind::kQuoted : arg.kind,
                   .text = UnquoteCommandWord(FirstCommandWord(typed).text)};
        }
        return true;
    }
    if (bare.Has(InputType::kNum)) {
        if (arg.kind == ArgKind::kInteger || (arg.kind == ArgKind::kValue && arg.value->IsNumber())) return true;
    }
    if (bare.Has(kFileTypes)) {
        if (arg.kind == ArgKind::kLoneQuote && arg.text == "'") {
            // The name is left empty on purpose: NextArgReport reads an empty file name as a file
            // still to be chosen and reports the entry's file types again.
            arg = {.kind = ArgKind::kFileName};
            return true;
        }
        if (arg.kind == ArgKind::kFileName) return true;
    }
    if (entry.types.Has(kObjectTypes) || entry.source == SourceKind::kList) {
        // The rest of a line is held back from this test, which it would pass, so that the command
        // text branch below can cut it out of the line.
        if (arg.kind != ArgKind::kRestOfLine && ArgKindFitsType(arg, entry)) {
            // A value must also pass the verb's own rule for the argument; the other kinds hold no
            // value to ask about yet.
            if (arg.kind != ArgKind::kValue || CanUseArgument(client, arg.value.Get(), RuleOf(entry), kNullValue)) {
                return true;
            }
        }
    }
    if (bare.Has(InputType::kCommandText)) {
        // Of a run of spaces before the text, only the first separates it from the words before.
        size_t start = std::min(command.cursor, command.text.size());
        while (start >= 2 && command.text[start - 1] == ' ' && command.text[start - 2] == ' ') --start;
        arg = {.kind = ArgKind::kRestOfLine, .text = command.text.substr(start)};
        return true;
    }
    // An optional entry refuses nothing: what fitted none of the tests above is recorded as an
    // argument left out. A candidate is therefore rejected by a misfit only at an entry that is
    // not optional.
    if (entry.IsOptional()) {
        arg = {.kind = ArgKind::kEmpty};
        return true;
    }
    return false;
}

void Reject(WebCandidate& candidate, size_t cursor) {
    candidate.flags.Set(CandidateFlag::kRejected);
    // The first place is kept, so that a later rejection does not move it.
    if (!candidate.rejectedAt) candidate.rejectedAt = cursor;
}

// Moves one candidate on by one word: the word fixes the verb's source, fills the next entry, or
// rejects the candidate. Since `fitted` grows by one for each entry filled, its size is the index
// of the entry that comes next.
void ApplyArgToCandidate(ServerClient& client, const WebCommand& command, const WebArg& arg, WebCandidate& candidate) {
    const bool isUnfixed = IsUnfixedVerb(candidate);
    // The word is used up as the verb's source here and adds nothing to `fitted`, so the word
    // after it meets the first entry.
    if (command.wordIndex == 1 && isUnfixed && arg.kind == ArgKind::kValue &&
        OffersVerb(arg.value.Get(), candidate.verb)) {
        candidate.source = arg.value;
        candidate.flags.Set(CandidateFlag::kSourceFixed);
        return;
    }
    // Free text takes whatever the line holds, so no argument can rule it out.
    if (candidate.kind == CandidateKind::kFreeText) return;
    // An unfixed verb whose first word names no object that offers it has no source to run from.
    if (command.wordIndex <= 1 && isUnfixed) return Reject(candidate, command.cursor);
    const std::vector<ArgEntry> entries = CandidateArgEntries(candidate);
    if (candidate.fitted.size() < entries.size()) {
        // Fitting rewrites the argument, and the same one is applied to the other candidates after
        // this, so each works on its own copy.
        WebArg fitted = arg;
        if (!FitArgToType(client, fitted, command, entries[candidate.fitted.size()]))
            return Reject(candidate, command.cursor);
        candidate.fitted.push_back(std::move(fitted));
        return;
    }
    // The verb has no entry left. A further word rejects it, while an empty argument, which stands
    // for no word, does no harm.
    if (arg.kind != ArgKind::kEmpty) Reject(candidate, command.cursor);
}

// Rejected candidates stay in the list but are passed over, so a candidate once ruled out does not
// come back when a later word would fit it.
void ApplyArgToCandidates(WebCommand& command, const WebArg& arg) {
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    for (WebCandidate& candidate : command.candidates) {
        if (!candidate.flags.Has(CandidateFlag::kRejected)) ApplyArgToCandidate(*client, command, arg, candidate);
    }
}

// The value that the script sees for an argument. Kinds without one, such as an empty argument or
// a file name, give null; BuildVerbCommand looks up file names itself.
OwnedValue ArgValue(const WebArg& arg) {
    switch (arg.kind) {
        case ArgKind::kStep:
        case ArgKind::kInteger: return OwnedValue(MakeNumberValue(static_cast<float>(arg.number)));
        case ArgKind::kValue: return arg.value;
        case ArgKind::kQuoted:
        case ArgKind::kFreeWord: return OwnedValue(MakeStringValue(InternStringFiltered(arg.text)));
        case ArgKind::kRestOfLine: return OwnedValue(InternStringValue(arg.text));
        // A choice found by its whole name carries its value, while one taken from the completions
        // has only its text.
        case ArgKind::kChoice: return arg.value->IsNull() ? OwnedValue(InternStringValue(arg.text)) : arg.value;
        default: return {};
    }
}

/// What the list of the candidate's next argument holds: the world's objects, or what its proc gives.
OwnedValue ListOfNextArgument(ServerClient& client, const WebCandidate& candidate, std::string_view typed,
                              NamePurpose purpose) {
    // The candidate must have an entry left, or the index below runs past the end. ExpandListArgs
    // picks only candidates that do.
    const std::vector<ArgEntry> entries = CandidateArgEntries(candidate);
    const ArgEntry& entry = entries[candidate.fitted.size()];
    if (entry.source == SourceKind::kWorld) return OwnedValue(kWorldContents);
    ValueArray earlier;
    // The proc is given the arguments before this one, in their order, so its list can depend on
    // them. They are rooted for the length of the call because it runs script code.
    for (const WebArg& fitted : candidate.fitted) earlier.Push(ArgValue(fitted).Get());
    const RootedSpan rooted(earlier);
    return CallArgumentProc(entry.range, {typed, entry.types, client.mob.Get()}, purpose, candidate.source.Get(),
                            earlier);
}

/// The list argument becomes the entries of its list that the word may name. Asking for the list runs script code.
void ExpandListArgs(WebCommand& command, size_t place, NameMatcher matcher) {
    ServerClient* client = command.ticket.Find();
    // Only the first live candidate whose next entry is a list is asked, even when several
    // candidates have one.
    const auto listed = std::ranges::find_if(command.candidates, [](const WebCandidate& candidate) {
        const std::vector<ArgEntry> entries = CandidateArgEntries(candidate);
        return !candidate.flags.Has(CandidateFlag::kRejected) && candidate.fitted.size() < entries.size() &&
               entries[candidate.fitted.size()].IsList();
    });
    // The marker goes before any return below. ParseWebArgs calls again at the same place without
    // moving on, so a marker left behind would keep its loop from ending. The erase also ends any
    // reference that a caller holds into the arguments.
    command.args.erase(command.args.begin() + static_cast<std::ptrdiff_t>(place));
    if (!client || listed == command.candidates.end()) return;
    // The record lives in the command, where the walk over values finds it while the list's proc runs.
    const WebCandidate& candidate = *listed;
    const std::string typed = UnquoteCommandWord(FirstCommandWord(command.Rest()).text);
    const InputTypes types = CandidateArgEntries(candidate)[candidate.fitted.size()].types;
    const NamePurpose purpose = matcher == NameMatcher::kPartial ? NamePurpose::kCompleting : NamePurpose::kMatching;
    const RootedValue list(ListOfNextArgument(*client, candidate, typed, purpose));
    // The proc may have run long enough for the client to leave, so the ticket is asked again and
    // the old pointer is not used past this line.
    if (!(client = command.ticket.Find())) return;
    const TypedName name{typed, types, client->mob.Get()};
    // Each name asked may be a proc's that deletes what was found, so the choices are made once all are asked.
    RootedValue whole(matcher == NameMatcher::kWhole ? MatchObjectByText(name, list.Get()).value : OwnedValue());
    const std::string shown = whole->IsNull() ? std::string() : ValueNameText(whole.Get());
    // A word that names no choice whole may begin one: the only choice that it begins is taken, as its completion
    // would have given it.
    std::vector<std::string> begun;
    // A partial match gathers completions even beside a whole match. A whole match gathers them
    // only when nothing was named whole, and keeps them only if there is exactly one: with "red"
    // and "rose" listed, "re" is taken as "red" but "r" is taken as neither.
    if (matcher == NameMatcher::kPartial || whole->IsNull()) {
        begun = CollectCompletionNames(name, list.Get());
        if (matcher == NameMatcher::kWhole && begun.size() != 1) begun.clear();
    }
    std::vector<WebArg> choices;
    if (!whole->IsNull()) choices.push_back({.kind = ArgKind::kChoice, .value = whole.Take(), .text = shown});
    for (std::string& text : begun) choices.push_back({.kind = ArgKind::kChoice, .text = std::move(text)});
    // The choices take the marker's place, and there may be none, so the arguments can shrink by
    // one or grow.
    command.args.insert(command.args.begin() + static_cast<std::ptrdiff_t>(place),
                        std::make_move_iterator(choices.begin()), std::make_move_iterator(choices.end()));
}

/// Every list argument becomes the choices that the word being typed may begin. False when the client has gone.
bool ExpandEveryListArg(WebCommand& command) {
    // The place moves by hand because an expansion changes how many arguments there are.
    for (size_t place = 0; place < command.args.size();) {
        const ArgKind kind = command.args[place].kind;
        if (kind != ArgKind::kWorldList && kind != ArgKind::kProcList) {
            ++place;
            continue;
        }
        const size_t before = command.args.size();
        ExpandListArgs(command, place, NameMatcher::kPartial);
        if (!command.ticket.Find()) return false;
        // The marker is gone and the choices stand in its place, so this steps over the choices:
        // from 3 arguments to 6, 6 + 1 - 3 is 4 choices. With no choice it is 2 + 1 - 3, or 0, and
        // the argument that moved up is looked at next. Adding 1 first keeps the unsigned sum from
        // wrapping.
        place += command.args.size() + 1 - before;
    }
    return true;
}

// ParseWebArgs passes over such an object instead of stopping at it, so that what follows it,
// lists included, is still looked at.
bool IsAtomBeingTyped(const WebCommand& command, const WebArg& arg) {
    if (arg.kind != ArgKind::kValue || !IsAtomTag(arg.value->tag)) return false;
    return (command.indexSuffix == 0 && command.AtLastWord()) || command.indexSuffix == 0xFFFF;
}

/// The argument that the current word is taken to be.
std::optional<WebArg> ChooseArg(const WebCommand& command) {
    // A suffix picks by packed reference alone and has no fallback: if no value has it, nothing is
    // chosen, even when one argument is left. Without a suffix the word must have left exactly one
    // argument, as several would be ambiguous.
    if (command.indexSuffix != 0) {
        for (auto arg = command.args.rbegin(); arg != command.args.rend(); ++arg) {
            if (arg->kind == ArgKind::kValue && PackValue(arg->value.Get()) == command.indexSuffix) return *arg;
        }
        return std::nullopt;
    }
    if (command.args.size() == 1) return command.args.front();
    return std::nullopt;
}

/// Whether the word names more than one object, none of which it picks out.
bool NamesSeveralObjects(const WebCommand& command) {
    // Texts and numbers are not counted, so a word that could be one object or a text does not
    // bring up the question.
    return std::ranges::count_if(command.args, [](const WebArg& arg) {
               return arg.kind == ArgKind::kValue && IsAtomTag(arg.value->tag);
           }) > 1;
}

void AskWhichObject(WebCommand& command);

// Settles what the current word is, applies it to the candidates, and goes on to the next word or
// to resolving the command. It ends early when it asks the player something instead.
void ResolveWebArgs(WebCommand& command) {
    // In a completion, the word still being typed is not settled: nothing follows it on the line
    // yet.
    if (command.isCompletion && SkipCommandWordAndSpace(command.Rest()).empty()) return;
    // ParseWebArgs stops at the first argument that it does not pass over, so lists after that one
    // are still unexpanded here. They are dropped, but having had them matters below.
    const bool hadLists = std::erase_if(command.args, [](const WebArg& arg) {
                              return arg.kind == ArgKind::kWorldList || arg.kind == ArgKind::kProcList;
                          }) > 0;
    std::optional<WebArg> chosen = ChooseArg(command);
    if (!chosen && !command.isCompletion && NamesSeveralObjects(command)) return AskWhichObject(command);
    // A single quote alone asks for a file. It is cut off the line, so that the prompt's answer
    // follows the words before it, and the command goes straight to the prompt.
    if (chosen && chosen->kind == ArgKind::kLoneQuote && chosen->text == "'" && command.Rest() == "'") {
        command.text.resize(command.cursor);
        command.isResolved = true;
        return WebPromptStage(command);
    }
    if (!chosen) {
        // A word that may belong to an unexpanded list is recorded as pending, which FitArgToType
        // accepts for any entry. Recorded as empty, it would reject a candidate whose list entry
        // is not optional.
        const bool isPending = hadLists && !command.Rest().empty();
        chosen = WebArg{.kind = isPending ? ArgKind::kListPending : ArgKind::kEmpty};
    }
    ApplyArgToCandidates(command, *chosen);
    // An unquoted text takes the rest of the line.
    const bool takesRest =
        (chosen->kind == ArgKind::kQuoted && chosen->number == 0) || chosen->kind == ArgKind::kRestOfLine;
    // The candidates hold what was chosen; the rest of the line asks the world, which may delete it.
    chosen.reset();
    if (takesRest) {
        // The text has used up all that is left, so no further word may be read from it: either
        // the last word is made to start here, or the cursor goes to the end.
        if (command.lastWordStart) {
            command.lastWordStart = command.cursor;
        } else {
            command.cursor = command.text.size();
        }
    }
    // Exactly one of the two follows, so a word is settled once and the command then either
    // resolves or moves on.
    if (command.resolvesAfterWord) return ResolveWebCommand(command);
    AdvanceWebCommandWord(command);
}

// What the candidate still lacks: the types of its next entry, unless its last argument was opened
// but left empty, in which case the types of that one.
ArgReport NextArgReport(ServerClient& client, const WebCandidate& candidate) {
    ArgReport report;
    if (IsUnfixedVerb(candidate)) {
        std::vector<WebArg> sources;
        // An unfixed verb lacks its source. An empty partial name with no suffix puts no limit on
        // the name, so the types are those of the objects that offer the verb.
        FindVerbSources(client, NameMatcher::kPartial, "", 0, candidate.verb, sources);
        for (const WebArg& source : sources) report.types.Set(TypeBitOfTag(source.value->tag) & kAtomTypes);
        report.wantsMore = true;
        return report;
    }
    const std::vector<ArgEntry> entries = CandidateArgEntries(candidate);
    if (candidate.fitted.size() < entries.size()) {
        report.types = entries[candidate.fitted.size()].types;
        report.wantsMore = true;
    }
    if (candidate.fitted.empty()) return report;
    const WebArg& last = candidate.fitted.back();
    // ApplyArgToCandidate adds an argument only while an entry is left for it, so the last
    // argument has an entry at this index.
    const InputTypes types = entries[candidate.fitted.size() - 1].types;
    if (last.kind == ArgKind::kQuoted && last.text.empty()) {
        // The first type in this order wins, so an entry that takes both text and color is asked
        // for as text. Reporting a single type is what lets AskForArgument find a row for it.
        for (const InputType type : {InputType::kText, InputType::kPassword, InputType::kMessage, InputType::kColor}) {
            if (types.Has(type)) return {InputTypes{type}, report.wantsMore};
        }
    }
    // Whether more is wanted still speaks of the entry after this one, so it is carried over when
    // the types are replaced.
    if (last.kind == ArgKind::kRestOfLine && last.text.empty() && types.Has(InputType::kCommandText))
        return {InputTypes{InputType::kCommandText}, report.wantsMore};
    if (last.kind == ArgKind::kFileName && last.text.empty() && types.Has(kFileTypes))
        return {types & kFileTypes, report.wantsMore};
    return report;
}

/// The word that a selection offers for an object.
std::string SelectionNameOfValue(Value value) {
    // A value with a string is escaped, so that its spaces and quotes do not split the word when
    // the name comes back on the line; another value is formatted. Text codes are stripped last.
    const StringId text = ValueToStringId(value);
    std::string name = text != kNoId ? EscapeCommandWord(StringText(text)) : FormatOneValue(value);
    StripTextCodes(name);
    return name;
}

/// An object's word followed by its packed reference, which only that object answers to.
std::string IndexedName(std::string_view name, Value value) {
    // For "ball" and a packed reference of 1234 the word is "ball.1234". The reference is written
    // in decimal, and it is what FindObjectArgs and ChooseArg compare a word's suffix with.
    return StrFormat("%.*s.%lu", static_cast<int>(name.size()), name.data(),
                     static_cast<unsigned long>(PackValue(value)));
}

/// The names that a selection offers, each once. Objects that share a name are each offered by their own word, so that
/// the player chooses which one is meant.
std::vector<std::string> WebSelectionNames(const std::vector<WebArg>& args) {
    // The names are gathered first because whether an object needs its reference depends on all
    // the others. Two balls and a box become two words that start with "ball." and a plain "box".
    std::vector<std::string> objectNames;
    for (const WebArg& arg : args) {
        if (arg.kind == ArgKind::kValue && IsAtomTag(arg.value->tag))
            objectNames.push_back(SelectionNameOfValue(arg.value.Get()));
    }
    std::vector<std::string> names;
    for (const WebArg& arg : args) {
        std::string name;
        switch (arg.kind) {
            // A text marked 1 may still hold its quotes, which are removed for display; an
            // unquoted one is shown as it is.
            case ArgKind::kQuoted: name = arg.number == 1 ? QuotedWordText(arg.text) : arg.text; break;
            case ArgKind::kRestOfLine:
            case ArgKind::kChoice: name = arg.text; break;
            case ArgKind::kInteger: name = StrFormat("%ld", static_cast<long>(arg.number)); break;
            case ArgKind::kValue: {
                name = SelectionNameOfValue(arg.value.Get());
                // The count is of plain names, so every object of a shared name gets its
                // reference, the first one too.
                if (IsAtomTag(arg.value->tag) && std::ranges::count(objectNames, name) > 1)
                    name = IndexedName(name, arg.value.Get());
                break;
            }
            // Empty arguments, lone quotes, free words and file names are nothing that a player
            // could pick from a list.
            default: continue;
        }
        StripTextCodes(name);
        // Repeats are looked for after the reference is added, so two objects of one name both
        // stay, while equal texts are offered once.
        if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

// `exactly` must equal the types wanted, with null left out; `shown` is the mask for the types
// sent. A mixture such as number and text equals no row and falls through to the later prompts.
struct PromptRow {
    InputTypes exactly;
    std::string_view text;
    InputTypes shown;
};

constexpr PromptRow kPromptRows[] = {
    {{InputType::kColor}, "Please enter a color.", {InputType::kColor, InputType::kNull}},
    {{InputType::kNum}, "Please enter a number.", {InputType::kNum, InputType::kNull}},
    {{InputType::kText}, "Please enter some text.", {InputType::kText, InputType::kNull}},
    {{InputType::kPassword}, "Please enter a password.", {InputType::kPassword, InputType::kNull}},
    {{InputType::kMessage}, "Please enter a message.", {InputType::kMessage, InputType::kNull}},
};

// The order of the fields is the message's layout, and the number of choices goes before the
// choices themselves, so a change here must be matched by what reads the message.
void SendLocalPrompt(ServerClient& client, std::string_view prefix, std::string_view text, InputTypes types,
                     const std::vector<std::string>& choices) {
    NetMsg prompt(MessageType::kLocalPrompt);
    prompt.PutLongString(prefix);
    prompt.PutLongString(text);
    prompt.PutLong(types.Bits());
    prompt.PutLong(0);
    prompt.PutShort(static_cast<uint16_t>(choices.size()));
    for (const std::string& choice : choices) prompt.PutLongString(choice);
    SendToClient(client, prompt.View());
}

/// The line to which the browser adds the answer. A quote that the last word opened and left open is closed, so that
/// the answer becomes a word of its own.
std::string PromptPrefix(const WebCommand& command) {
    std::string prefix = command.text;
    // With a word still unread, or no previous word within the line, there is no quote left open
    // behind the cursor to close.
    if (!command.Rest().empty() || command.previousCursor >= command.text.size()) return prefix;
    const CommandWord last = FirstCommandWord(std::string_view(command.text).substr(command.previousCursor));
    const bool opensQuote = last.text.starts_with('"') || last.text.starts_with('\'');
    if (last.isClosed || !opensQuote) return prefix;
    // The line `say "` becomes `say "" `: the open quote is closed as an empty text and the space
    // parts it from the answer.
    prefix += last.text.front();
    prefix += ' ';
    return prefix;
}

/// The player chooses which of the objects that the word names is meant; the line up to the word is run again with the
/// choice in its place.
void AskWhichObject(WebCommand& command) {
    const ArgReport report = WebArgumentReport(command);
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    // For "get ball" with the cursor at 4 the prefix is "get": the ambiguous word is cut off along
    // with the spaces before it, since the player's choice replaces it.
    std::string prefix = command.text.substr(0, command.cursor);
    while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    SendLocalPrompt(*client, prefix, "Please make a selection.", report.types, WebSelectionNames(command.args));
}

/// Asks the browser for the argument that the report says is missing; false when none can be asked for.
bool AskForArgument(ServerClient& client, const WebCommand& command, InputTypes report) {
    // Command text has no prompt, so the caller goes on without one.
    if (report.Has(InputType::kCommandText)) return false;
    const std::string prefix = PromptPrefix(command);
    // Null is left out for the comparison but not for the sending: a report of number and null
    // matches the number row and goes out with both bits, as the mask of that row holds null.
    const InputTypes bare = report.Without({InputType::kNull});
    for (const PromptRow& row : kPromptRows) {
        if (bare == row.exactly) {
            SendLocalPrompt(client, prefix, row.text, report & row.shown, {});
            return true;
        }
    }
    if (bare.Has(kFileTypes)) {
        SendLocalPrompt(client, prefix, "Please choose a file.", report & kFilePromptTypes, {});
        return true;
    }
    // A selection with nothing to select from is not sent; the caller is told that nothing was
    // asked.
    if (command.args.empty()) return false;
    SendLocalPrompt(client, prefix, "Please make a selection.", report, WebSelectionNames(command.args));
    return true;
}

// Turns a step to match the way the client's view faces. Facing south reverses it, facing east
// turns it clockwise (north becomes east, east becomes south), and facing west turns it the other
// way. Any other view leaves it as it is.
uint8_t TurnByViewDir(uint8_t view, uint8_t direction) {
    const auto flip = [&](uint8_t pair) {
        // Swaps the two directions of the pair. With both bits or neither set a swap changes
        // nothing, so it is done only for exactly one.
        if (std::popcount(static_cast<unsigned>(direction & pair)) == 1) direction ^= pair;
    };
    switch (view) {
        case kSouth:
            flip(kNorth | kSouth);
            flip(kEast | kWest);
            break;
        case kEast:
            // The order of the three swaps makes the turn. East becomes north, then south, and the
            // last swap leaves it; north becomes east at once, and the other two leave it.
            // Northeast passes the first swap, becomes southeast in the second, and stays so.
            flip(kNorth | kEast);
            flip(kNorth | kSouth);
            flip(kNorth | kWest);
            break;
        case kWest:
            // The same swaps in reverse order undo the turn made for east, so north becomes west
            // and west becomes south.
            flip(kNorth | kWest);
            flip(kNorth | kSouth);
            flip(kNorth | kEast);
            break;
        default: break;
    }
    return direction;
}

/// The verb as a queued command, or nothing while a file that it names has yet to come from the browser, which is
/// then asked for it and runs the line again once it has.
std::optional<QueuedCommand> BuildVerbCommand(ServerClient& client, std::string_view text, const WebCandidate& verb) {
    const Proc* record = GetProcRecord(verb.verb);
    QueuedCommand command{.kind = CommandKind::kVerb, .proc = verb.verb, .target = verb.source};
    // A verb without a record is queued as not immediate.
    command.isImmediate = record && record->flags.Has(ProcFlag::kInstant);
    for (const WebArg& arg : verb.fitted) {
        // One queued argument is made for each fitted one, in order, even when its value is null,
        // so that arguments after an omitted one keep their positions.
        QueuedArgument& argument = command.arguments.emplace_back();
        switch (arg.kind) {
            case ArgKind::kQuoted:
            case ArgKind::kFreeWord: argument.text = arg.text; break;
            case ArgKind::kRestOfLine:
                argument.text = arg.text;
                argument.textKind = QueuedText::kPlain;
                break;
            case ArgKind::kFileName: {
                // A client without a link is treated as holding no file, and the check below then
                // gives up, as there is no browser to ask.
                const uint32_t file = client.link ? client.link->BrowserFileId(arg.text) : ClientLink::kNoBrowserFile;
                if (file == ClientLink::kNoBrowserFile) {
                    if (!client.link) return std::nullopt;
                    // The message carries the whole line, not just this argument. Asking stops at
                    // the first file not held; a second one is found when the line runs again.
                    NetMsg again(MessageType::kWebCommandText);
                    again.PutString(text);
                    client.link->AskBrowserForFile(arg.text, std::move(again), std::nullopt);
                    return std::nullopt;
                }
                argument.value = OwnedValue(MakeRefValue(file, ValueTag::kResource));
                break;
            }
            default: argument.value = ArgValue(arg); break;
        }
    }
    return command;
}

}  // namespace

// Step words and free text have no entries. The list follows the order of the verb's rules, which
// is what lets the size of `fitted` serve as an index into it.
std::vector<ArgEntry> CandidateArgEntries(const WebCandidate& candidate) {
    std::vector<ArgEntry> entries;
    if (candidate.kind != CandidateKind::kVerb) return entries;
    for (const ArgumentRule& rule : VerbArgumentRules(candidate.verb))
        entries.push_back({rule.types, rule.range, rule.source});
    return entries;
}

// Adds what the current word could be for one candidate, starting at its next entry and going on
// past optional entries, since a word may belong to an entry after one that was left out.
void CollectArgCandidates(ServerClient& client, NameMatcher matcher, std::string_view typed, WebCommand& command,
                          const WebCandidate& candidate, std::vector<WebArg>& out) {
    if (candidate.flags.Has(CandidateFlag::kRejected)) return;
    const bool isUnfixed = IsUnfixedVerb(candidate);
    if (command.wordIndex == 1 && isUnfixed)
        FindVerbSources(client, matcher, typed, command.indexSuffix, candidate.verb, out);
    // One free word without text is enough: free text takes the line itself when it runs, not its
    // arguments.
    if (candidate.kind == CandidateKind::kFreeText) {
        out.push_back({.kind = ArgKind::kFreeWord});
        return;
    }
    // The first word after an unfixed verb can only name its source, so the verb's entries are not
    // tried on it.
    if (command.wordIndex < 2 && isUnfixed) return;
    const std::vector<ArgEntry> entries = CandidateArgEntries(candidate);
    for (size_t index = candidate.fitted.size(); index < entries.size(); ++index) {
        const ArgEntry& entry = entries[index];
        const size_t before = out.size();
        CollectArgCandidatesForType(client, matcher, typed, command.indexSuffix, entry, out);
        const bool isLast = index + 1 == entries.size();
        // The word has no reading for this entry. The last entry may still take it unquoted, as a
        // text or a file name; an earlier one can only be passed over, if it is optional.
        if (!typed.empty() && out.size() == before) {
            const InputTypes bare = entry.Bare();
            if (isLast) {
                // The word is taken unquoted only when the entry takes one kind of text and
                // nothing else. With another type beside it, the word stays without a reading.
                const bool isOpenText =
                    bare == InputTypes{InputType::kText} || bare == InputTypes{InputType::kMessage} ||
                    bare == InputTypes{InputType::kPassword} || bare == InputTypes{InputType::kColor};
                // This lacks the mark of a quoted word, so once chosen the text takes the rest of
                // the line: "hello there" is one argument.
                if (isOpenText) out.push_back({.kind = ArgKind::kQuoted, .text = std::string(typed)});
                if (bare.Has(kFileTypes) && bare.Without(kFileTypes).IsEmpty()) {
                    const std::string name = IsQuoted(typed, '\'') ? QuotedWordText(typed) : std::string(typed);
                    out.push_back({.kind = ArgKind::kFileName, .text = name});
                }
            } else {
                // A required entry that the word does not fit ends the search, as no later entry
                // can be reached past it. An optional one is recorded as a null value.
                if (!entry.IsOptional()) return;
                out.push_back({.kind = ArgKind::kValue});
            }
        }
        // A required entry must be filled by this word, so the entries after it are not for this
        // word.
        if (!entry.IsOptional()) return;
    }
}

// Gathers the readings of the current word from the candidates, then either answers a completion
// or passes the readings on to be settled.
void ParseWebCandidates(WebCommand& command) {
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    // The last word may be unfinished, so a beginning is enough for it; the words before it must
    // match whole.
    const NameMatcher matcher = command.AtLastWord() ? NameMatcher::kPartial : NameMatcher::kWhole;
    // A copy, as resolving a word can shorten or move the line while the readings are still in
    // use.
    const std::string typed(command.Rest());
    for (const WebCandidate& candidate : command.candidates)
        CollectArgCandidates(*client, matcher, typed, command, candidate, command.args);
    if (command.isCompletion && command.AtLastWord()) {
        // The word is completed to the choices of a list, so the lists give their choices first.
        if (!ExpandEveryListArg(command)) return;
        // When a completion was sent the work is done. Otherwise the word is settled like any
        // other.
        if (SendWebCompletion(command)) return;
    }
    ParseWebArgs(command, false);
}

// In prompt mode this only turns lists into choices and keeps the rest, for a selection to show.
// Otherwise it looks as far as the first argument that is not passed over and then lets
// ResolveWebArgs settle the word.
void ParseWebArgs(WebCommand& command, bool isPromptMode) {
    const NameMatcher matcher =
        isPromptMode && (command.AtLastWord() || command.Rest().empty()) ? NameMatcher::kPartial : NameMatcher::kWhole;
    for (size_t place = 0; place < command.args.size();) {
        const WebArg& arg = command.args[place];
        if (arg.kind == ArgKind::kWorldList || arg.kind == ArgKind::kProcList) {
            // The place does not move on: the marker is gone, and the first choice, or the
            // argument after it, now stands there. Choices are not lists, so the loop still ends.
            ExpandListArgs(command, place, matcher);
            if (!command.ticket.Find()) return;
            continue;
        }
        if (isPromptMode) {
            ++place;
            continue;
        }
        if (arg.kind == ArgKind::kEmpty) {
            // Copied because the erase below ends the reference into the arguments.
            const WebArg empty = arg;
            command.args.erase(command.args.begin() + static_cast<std::ptrdiff_t>(place));
            ApplyArgToCandidates(command, empty);
            continue;
        }
        // An opening quote or an object still being typed does not end the look through the
        // arguments; any other reading does.
        const bool isPassedOver =
            (arg.kind == ArgKind::kLoneQuote && arg.text == "\"") || IsAtomBeingTyped(command, arg);
        if (!isPassedOver) break;
        ++place;
    }
    if (!isPromptMode) ResolveWebArgs(command);
}

// The union over the live candidates: the types that any of them lacks, and whether any wants
// more. If one verb wants a number and another a text, both are reported, and the prompt is then a
// selection.
ArgReport WebArgumentReport(WebCommand& command) {
    ArgReport report;
    ServerClient* client = command.ticket.Find();
    if (!client) return report;
    for (const WebCandidate& candidate : command.candidates) {
        if (candidate.flags.Has(CandidateFlag::kRejected)) continue;
        const ArgReport next = NextArgReport(*client, candidate);
        report.types.Set(next.types);
        report.wantsMore = report.wantsMore || next.wantsMore;
    }
    return report;
}

void WebPromptStage(WebCommand& command) {
    ArgReport report = WebArgumentReport(command);
    // The readings of the last word have served their purpose. Those gathered below are for the
    // missing argument and become the choices of the prompt, so old ones must not be mixed in.
    command.args.clear();
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    const InputTypes bare = report.types.Without({InputType::kNull});
    // Choices are gathered only when something is missing: either a type is named or a further
    // entry is waiting.
    if (command.isResolved && (!bare.IsEmpty() || report.wantsMore)) {
        const std::string typed(command.Rest());
        for (const WebCandidate& candidate : command.candidates)
            CollectArgCandidates(*client, NameMatcher::kPartial, typed, command, candidate, command.args);
        ParseWebArgs(command, true);
        // Expanding lists can run script code, after which the client may be gone.
        if (!(client = command.ticket.Find())) return;
        // An entry that names no type but has choices would be sent with no type at all, so it is
        // sent as taking anything.
        if (bare.IsEmpty() && !command.args.empty()) report.types.Set(InputType::kAnything);
    }
    if (command.isResolved && AskForArgument(*client, command, report.types)) return;
    const bool hasVerb = std::ranges::any_of(
        command.candidates, [](const WebCandidate& candidate) { return candidate.kind != CandidateKind::kFreeText; });
    // A line for which no verb or step was a candidate is passed on as plain text. Rejected
    // candidates count here too, so a line that began as a verb and failed is not taken for
    // speech.
    if (report.types.IsEmpty() && !report.wantsMore && !command.text.empty() && !hasVerb)
        RunWebCandidate(*client, command.text, {.kind = CandidateKind::kFreeText});
}

void RunWebCandidate(ServerClient& client, std::string_view text, const WebCandidate& candidate) {
    switch (candidate.kind) {
        case CandidateKind::kStep: {
            // Words at or past the bound have no direction in the table and do nothing here.
            if (candidate.step >= kFirstStepThatDoesNotStep) return;
            const uint8_t direction = TurnByViewDir(client.dir, kStepDirections[candidate.step]);
            return QueueClientCommand(client, {.kind = CommandKind::kMove, .proc = direction});
        }
        case CandidateKind::kVerb: {
            std::optional<QueuedCommand> command = BuildVerbCommand(client, text, candidate);
            // Nothing is queued while a file is still to come; the line is then run again from its
            // start.
            if (command) QueueClientCommand(client, std::move(*command));
            return;
        }
        case CandidateKind::kFreeText: {
            // A single opening quote is dropped, so `"hello` is passed on as `hello`; a closing
            // quote would stay.
            if (text.starts_with('"')) text.remove_prefix(1);
            NetMsg line(MessageType::kTextLine);
            line.PutString(text);
            // Unlike steps and verbs, the text is not queued as a command but handed on as a text
            // line message under the client's index.
            return RouteClientMessage(line.View(), client.index);
        }
    }
}

// Writes an argument as a word for the line. Kinds with nothing to write, such as an empty
// argument, a free word or an unexpanded list, give empty text.
std::string WebArgText(const WebArg& arg) {
    switch (arg.kind) {
        case ArgKind::kStep:
        case ArgKind::kVerb:
        case ArgKind::kRestOfLine:
        case ArgKind::kChoice: return arg.text;
        case ArgKind::kQuoted: {
            // A text marked 1 is unquoted before it is escaped and quoted again, so `"red ball"`
            // comes out with one pair of quotes and not with its own quotes escaped inside new
            // ones.
            const std::string text = arg.number == 1 ? QuotedWordText(arg.text) : arg.text;
            return StringEditor().Add("\"").AddQXEscaped(text).Add("\"").DetachStr();
        }
        case ArgKind::kInteger: return StrFormat("%ld", static_cast<long>(arg.number));
        case ArgKind::kValue:
            return arg.value->IsNumber() ? FormatOneValue(arg.value.Get()) : ObjectName(arg.value.Get());
        case ArgKind::kLoneQuote: return arg.text.substr(0, 1);
        case ArgKind::kFileName: return StringEditor().Add("'").AddQXPathEscaped(arg.text).Add("'").DetachStr();
        default: return {};
    }
}

}  // namespace orvak::server
