// The judgement of a line that is not run: its usage lines and errors, and the question for a missing argument.

#include "client/commands/cmd_parser.h"

#include "api/zalk_client.h"
#include "client/commands/parse_words.h"
#include "client/front_end.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {

using namespace arg_types;
using namespace parse_words;

namespace {

/// The words of the help text of each type bit, in the order they are joined.
struct TypeWord {
    uint32_t bit;
    const char* word;
};
// The order of the rows is the order of the words in the help. The rows with an empty word are
// decided by AppendArgumentHelp itself; another empty one would print as a blank alternative.
constexpr TypeWord kTypeWords[] = {
    {kNum, "number"},    {kIcon, "icon"}, {kSound, "sound"},       {kFile, "'file'"}, {kKey, "key"},
    {kText, "\"text\""}, {kMessage, ""},  {kColor, "\"#rrggbb\""}, {kCommand, ""},    {kPassword, "\"password\""},
    {kMob, "mob"},       {kObj, "obj"},   {kTurf, "turf"},         {kArea, "area"},
};

/// The help suffix of the source kinds that have one.
struct SourceSuffix {
    SourceKind source;
    const char* suffix;
};
// A source without a row here adds nothing to the help.
constexpr SourceSuffix kSourceSuffixes[] = {
    {SourceKind::kUsrGroup, " in group"},
    {SourceKind::kWorld, " in world"},
    {SourceKind::kUsrContents, " in inventory"},
};

}  // namespace

void CmdParser::AppendArgumentHelp(const ArgumentEntry& entry) {
    const uint32_t mask = entry.typeMask;
    const bool optional = (mask & kOptional) != 0;
    // The leading space separates the argument from what messages already holds, so callers add
    // none of their own. PromptForArgument trims it off again.
    messages += optional ? " [" : " ";
    std::vector<std::string_view> words;
    for (const TypeWord& row : kTypeWords) {
        if (!(mask & row.bit)) continue;
        if (row.bit == kMessage) {
            // A message reads the same as text, so it adds its word only when kText hasn't, which
            // avoids "text" twice.
            if (!(mask & kText)) words.emplace_back("\"text\"");
        } else if (row.bit == kCommand) {
            // Named only when it is the sole type, with the optional bit left out of the
            // comparison.
            if ((mask & ~kOptional) == kCommand) words.emplace_back("command");
        } else {
            words.emplace_back(row.word);
        }
    }
    if ((mask & kAnything) && entry.source != kSourceList) words.emplace_back("anything");
    // Keeps an argument without types from printing as a bare space. One with a source gets its
    // wording from the source below instead.
    if (words.empty() && entry.source == 0) words.emplace_back("word");
    for (size_t at = 0; at < words.size(); ++at) {
        if (at) messages += '|';
        messages += words[at];
    }
    for (const SourceSuffix& row : kSourceSuffixes) {
        if (static_cast<uint8_t>(row.source) == entry.source) messages += row.suffix;
    }
    // A list's argument with no type word of its own is named after the space that stands for the words.
    if (entry.source == kSourceList && (mask & ~(kAnything | kCommand | kOptional)) == 0) {
        // The space is already there when no word was written. A list argument with no type bits
        // gives " parameter"; one with kCommand alone gives " command parameter".
        messages += words.empty() ? "parameter" : " parameter";
    }
    if (optional) messages += ']';
}

namespace {

/// The argument names of a record's text, "(a, b) description", and the description after them.
struct ArgumentNames {
    // Both views point into the text that was split, so that text must outlive them.
    std::string_view names;
    std::string_view description;
    // True as soon as the text opens with a bracket, even if no name follows it.
    bool listed = false;
};

ArgumentNames SplitArgumentNames(std::string_view text) {
    if (!text.starts_with('(')) return {{}, TrimLeadingSpace(text), false};
    // Counting depth lets a name hold brackets of its own: "(a (x), b) go" gives the names "a (x),
    // b" and the description "go".
    int depth = 0;
    size_t close = 0;
    for (; close < text.size(); ++close) {
        if (text[close] == '(') ++depth;
        if (text[close] == ')' && --depth == 0) break;
    }
    // Without a closing bracket the loop ends at the text's size: all that follows the first
    // bracket counts as names and the description is empty, so "(a, b" gives "a, b".
    const std::string_view after = close < text.size() ? text.substr(close + 1) : std::string_view();
    return {text.substr(1, close > 0 ? close - 1 : 0), TrimLeadingSpace(after), true};
}

/// The name at that index of a comma-separated list; empty when there is none.
std::string_view NameAtIndex(std::string_view names, size_t index) {
    // Drops one name per step. For "a, b", index 1 leaves " b", trimmed to "b", and index 2 finds
    // no comma and returns empty.
    for (size_t at = 0; at < index; ++at) {
        const size_t comma = names.find(',');
        if (comma == std::string_view::npos) return {};
        names = names.substr(comma + 1);
    }
    return TrimLeadingSpace(names.substr(0, names.find(',')));
}

}  // namespace

void CmdParser::AppendNamedArgument(const CandidateRecord& record, size_t index) {
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    const ArgumentNames split = SplitArgumentNames(DescriptionOf(record.candidate));
    const std::string_view name = split.listed ? NameAtIndex(split.names, index) : std::string_view();
    if (!name.empty()) {
        messages += ' ';
        messages += name;
    } else if (index < entries.size()) {
        // Source 0 leaves out the source suffix and the list wording, so the question speaks of
        // the type alone. An index past the last entry adds nothing.
        AppendArgumentHelp({entries[index].typeMask, 0, 0});
    }
}

void CmdParser::AppendUsage(const CandidateRecord& record, size_t& notAccessibleAt) {
    if (record.candidate.kind == CidKind::kLiteralText) return;
    // Remembered so that the whole line can be taken back if it turns out to repeat the "not
    // accessible" notice.
    const size_t lineStart = messages.size();
    messages += "usage: ";
    messages += EscapeCommandWord(NameOf(record.candidate));
    // A verb that isn't accessible needs its source on the line as well, so the usage shows that
    // word ahead of the arguments: the source's name when it is known, otherwise the kinds of
    // object that could serve.
    if (record.candidate.kind == CidKind::kVerb && !IsVerbAccessible(world, record.candidate.index)) {
        if (!record.source.IsNull()) {
            messages += ' ';
            messages += EscapeCommandWord(ClientGetCidName(world, record.source));
        } else {
            const std::vector<Cid> sources = FindVerbSources(world, "", true, record.candidate.index, 0);
            if (sources.empty()) {
                // Of the lines that end so, only the first stays.
                if (notAccessibleAt != std::string::npos) {
                    messages.resize(lineStart);
                    return;
                }
                // Points just before the notice, not at the start of the line, so the "usage:
                // name" part survives when a later record cuts the notice off.
                notAccessibleAt = messages.size();
                messages += " is not accessible\n";
                return;
            }
            if (notAccessibleAt != std::string::npos) {
                // A usable form replaces the notice. With "usage: foo is not accessible" followed
                // by a second "usage: foo", the cut goes back to the first "usage: foo", and the
                // rest of this record's usage is written on from there.
                messages.resize(notAccessibleAt);
                notAccessibleAt = std::string::npos;
            }
            uint32_t kinds = 0;
            for (Cid source : sources) {
                // The kinds are joined over the sources found, so a mob and an obj both show up as
                // alternatives of one argument.
                if (source.kind == CidKind::kMob) kinds |= kMob;
                if (source.kind == CidKind::kObj) kinds |= kObj;
                if (source.kind == CidKind::kTurf || source.kind == CidKind::kTurfIndex) kinds |= kTurf;
                if (source.kind == CidKind::kArea) kinds |= kArea;
            }
            const ClientVerb* verb = world.GetVerb(record.candidate.index);
            // The verb's source kind supplies the suffix, such as " in world"; a verb that isn't
            // found gets none.
            AppendArgumentHelp({kinds, 0, verb ? verb->sourceKind : uint8_t{0}});
        }
    }
    const ArgumentNames split = SplitArgumentNames(DescriptionOf(record.candidate));
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    // Names from the description replace the type help one by one. With the description "(a) go"
    // and two arguments, the first prints as " a", the second as its type help, and " (go)" closes
    // the line.
    for (size_t at = 0; at < entries.size(); ++at) {
        const std::string_view name = split.listed ? NameAtIndex(split.names, at) : std::string_view();
        if (!name.empty()) {
            messages += ' ';
            messages += name;
        } else {
            AppendArgumentHelp(entries[at]);
        }
    }
    if (!split.description.empty()) {
        messages += " (";
        messages += split.description;
        messages += ')';
    }
    messages += '\n';
}

int CmdParser::PromptForArgument(const MissingArgument& missing) {
    ZalkClient* front = FrontEnd();
    if (!front || !missing.record) return 0;
    const CandidateRecord& record = *missing.record;
    // messages is borrowed here to build the help text and is emptied again below, so this must
    // run before usage lines are collected.
    messages.clear();
    std::string_view description;
    if (record.candidate.kind == CidKind::kInputPrompt) {
        messages = NameOf(record.candidate);
    } else {
        AppendNamedArgument(record, missing.index);
        description = SplitArgumentNames(DescriptionOf(record.candidate)).description;
    }
    // Copied out before messages is cleared, since the trimmed text comes from it.
    const std::string help(TrimLeadingSpace(messages));
    const std::string descriptionText(description);
    messages.clear();
    defaultAnswer = text;
    const std::string_view previous = std::string_view(text).substr(previousCursor, cursor - previousCursor);
    // An open quote is closed in the default answer, so that what is added after it starts a new
    // word: the line say "hi becomes say "hi" with a space at the end.
    if (Rest().empty() && (previous.starts_with('"') || previous.starts_with('\'')) &&
        !FirstCommandWord(previous).isClosed) {
        defaultAnswer += previous.front();
        defaultAnswer += ' ';
    }
    const bool optional = (missing.type & kOptional) != 0;
    // The optional bit is handed over separately and must be off here, because the switch below
    // compares the exact type.
    const uint32_t type = missing.type & ~kOptional;
    // There is no dialog for a command, so Validate falls back to the usage text.
    if (type == kCommand) return 0;
    // A mix of file kinds shares one dialog, with a flag for each kind. Type 0 would pass the mask
    // test too, so it is shut out by hand and goes to the list box.
    if (type != 0 && (type & ~kFiles) == 0) {
        return front->FileBox_CIO(defaultAnswer, help, "", descriptionText, optional, (type & kIcon) != 0,
                                  (type & kSound) != 0, (type & kFile) != 0);
    }
    switch (type) {
        case kColor: return front->ColorBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        case kNum: return front->NumberBox_CIO(defaultAnswer, help, "", descriptionText, optional, 0, 0);
        case kText: return front->TextBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        case kPassword: return front->PasswordInputBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        case kMessage: return front->MessageTextBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        // Takes what has no dialog of its own, including mixtures: a number alone gets the number
        // box, but number and text together come here.
        default: return front->ListBox_CIO(defaultAnswer, help, "", descriptionText, optional);
    }
}

void CmdParser::Validate() {
    bool incomplete = false;
    // Set before the question, since PromptForArgument may not be called or may return before it
    // sets this.
    defaultAnswer = text;
    const MissingArgument missing = MissingArgumentType();
    // An argument can be missing with a type of 0, so the type alone doesn't tell.
    const bool somethingMissing = missing.type != 0 || missing.missing;
    bool usageDue = true;
    if (options.Has(ParserOption::kPromptMissing) && somethingMissing) {
        const int answer = PromptForArgument(missing);
        // Both answers suppress the usage text. After 1 the command counts as taken care of; after
        // 2 it is still incomplete, so the input line or the prompt is restored below. With 0 the
        // usage is printed as well.
        if (answer == 1 || answer == 2) {
            incomplete = answer == 2;
            usageDue = false;
        } else {
            incomplete = true;
        }
    } else if (somethingMissing) {
        incomplete = true;
    }
    if (usageDue) {
        size_t notAccessibleAt = std::string::npos;
        bool anyLive = false;
        // While some record is still in the running, just those are shown; the rejected ones would
        // explain commands that the line no longer fits.
        for (const CandidateRecord& record : records) {
            if (record.flags.Has(RecordFlag::kRejected)) continue;
            anyLive = true;
            AppendUsage(record, notAccessibleAt);
        }
        if (!anyLive) {
            incomplete = true;
            std::string lastReported;
            bool reportedWord = false;
            for (const CandidateRecord& record : records) {
                // A record that has no failure holds npos, which is beyond the text's size. A
                // failure at the very end has no word to quote either.
                if (record.failure < text.size()) {
                    const std::string_view word = WordAt(std::string_view(text).substr(record.failure));
                    // Records that failed one after another on the same word share one complaint,
                    // while each still adds its usage.
                    if (lastReported.empty() || !TextHasNameAt(word, lastReported)) {
                        messages += "Sorry, the following is not valid: ";
                        messages += AsMarkup(word);
                        messages += '\n';
                        lastReported = word;
                        reportedWord = true;
                    }
                }
                AppendUsage(record, notAccessibleAt);
            }
            // Reached for a line that named no command, where the record list is empty, and when
            // no failure had a word to show.
            if (!reportedWord && !text.empty()) {
                messages += "Unrecognized or inaccessible verb: ";
                messages += AsMarkup(WordAt(text));
                messages += '\n';
            }
        }
        // Records with the same name and arguments produce identical usage lines.
        RemoveDuplicateLines(messages);
    }
    // Silent validation ends here; the lines stay in messages for the caller to fetch.
    if (!options.Has(ParserOption::kPrintMessages)) return;
    if (!messages.empty()) FrontEndPuts(messages);
    if (!incomplete || !options.Has(ParserOption::kPromptMissing)) return;
    const bool onlyPrompt = records.size() == 1 && records.front().candidate.kind == CidKind::kInputPrompt;
    if (onlyPrompt && client.console.State() != PromptState::kQuestion) {
        // The question was asked in a dialog of the front end, which is gone: it is asked again.
        client.console.ShowInputPrompt();
    } else if (!client.commands.Event().HasSource()) {
        // Gives the line back to the player to finish, with an open quote closed if
        // PromptForArgument got that far.
        client.console.PutInputLine(defaultAnswer);
    }
}

}  // namespace orvak::client
