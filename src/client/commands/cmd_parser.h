#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/commands/command_record.h"
#include "client/commands/verb_sources.h"
#include "utils/containers/cid.h"
#include "utils/containers/flags.h"
#include "utils/game_text/command_words.h"

// The command parser: which verb, alias or built-in verb a line names, and which value each of its arguments takes.
// Objects that only the world knows are asked for, and the parser waits for the answer; parsers started meanwhile
// wait behind it in the order they came. The same parser completes the last word of the input line
// (command_completion.cpp), asks the front end for a missing argument, and answers the facade's questions about a line
// (command_questions.h). Its parts: the walk over the words (cmd_parser.cpp), the candidates of a word
// (cmd_candidates.cpp), the values of arguments (cmd_arguments.cpp), the judgement of a line that is not run
// (cmd_usage.cpp), and the parsers one at a time (command_parsers.cpp).

namespace orvak::client {

class ZalkClientCore;

/// One argument of a command: what it may be and where it may come from.
struct ArgumentEntry {
    uint32_t typeMask = 0;
    uint8_t range = 0;
    uint8_t source = 0;
    const std::vector<std::string>* choices = nullptr;
};

enum class ParserOption : uint16_t {
    kPromptOptional = 0x1,  ///< Optional arguments are asked for too.
    kEcho = 0x2,            ///< Handed to the executor.
    kExecuteWhenComplete = 0x4,
    kPromptMissing = 0x8,
    kPrintMessages = 0x10,
    kValidateSilently = 0x20,
    kStopAfterOneWord = 0x40,
    kSkipBuiltins = 0x80,
    kHeld = 0x100,  ///< Its caller keeps it and reads it afterwards: it asks the world nothing.
    kNestedCompletion = 0x200,
    kFullExpand = 0x400,  ///< A completion is spliced into the text, and the parse goes on.
    kExecuteSingleRecord = 0x800,
};
using ParserOptions = Flags<ParserOption>;

enum class RecordFlag : uint32_t {
    kSourceResolved = 0x1,  ///< No source word is needed.
    kSourceFound = 0x2,     ///< Found without being named.
    kRejected = 0x4,
    kIncomplete = 0x8,
};
using RecordFlags = Flags<RecordFlag>;

/// One verb, alias or built-in verb that the line may name, with what it has taken so far.
struct CandidateRecord {
    Cid candidate;
    Cid source;
    size_t failure = std::string::npos;
    RecordFlags flags;
    std::vector<CommandValue> values;
};

/// The argument that a command lacks, and its type.
struct MissingArgument {
    uint32_t type = 0;
    bool missing = false;
    const CandidateRecord* record = nullptr;
    size_t index = 0;
};

class CmdParser {
public:
    /// In completion mode the last word, which may be cut short, is completed and nothing is run.
    enum class Mode : uint8_t { kParse, kComplete };
    CmdParser(ZalkClientCore& client, std::string_view text, Cid candidate, ParserOptions options,
              Mode mode = Mode::kParse);
    virtual ~CmdParser() = default;
    CmdParser(const CmdParser&) = delete;
    CmdParser& operator=(const CmdParser&) = delete;

    enum class Outcome : uint8_t { kDone, kWaiting };
    /// Parses on until the line is executed, judged or completed, or until the world must answer.
    Outcome Run();
    /// The world's answer to a lookup: the object (null when it found none) and where in its list it stood.
    Outcome ResumeWithObject(Cid object, uint32_t position);
    /// The world's answer to a completion: the names that the word may stand for.
    Outcome ResumeWithList(std::span<const std::string_view> names);

    /// The usage and error lines that a judged line collected.
    const std::string& Messages() const { return messages; }
    const std::vector<CandidateRecord>& Records() const { return records; }
    /// The values that the last word may take, once a held parser has stopped.
    const std::vector<Cid>& Values() const { return values; }
    /// The display name of a candidate or value.
    std::string NameOf(Cid candidate) const;
    /// The completion that the parser handed to the front end, when it made one.
    const std::optional<std::string>& Completion() const { return completion; }

    /// The object that was clicked, or whose verbs are listed: it is offered as a verb's source first.
    void SetContext(Cid object) { context = object; }
    /// The line is a world's word, which the parser keeps for as long as it waits for the world.
    bool worldsWord = false;
    /// The verbs, aliases and built-in verbs that the text at the start names, in order.
    std::vector<Cid> CollectCommands();
    /// Where the object stands among the possible values of the last word (see `GetArgumentIndexForCid`).
    int64_t IndexOfLastWordValue(Cid object, bool strict);

private:
    std::string_view Rest() const { return std::string_view(text).substr(cursor); }
    bool AtEndMark() const { return endMark != std::string::npos && cursor == endMark; }
    /// Whether the text at the cursor names the name: cut short only at the end mark, unless whole names are due.
    bool Names(std::string_view name, bool wholeOnly = false) const;
    /// As `Names`, for the name of an atom, which the world also takes by a word of the line cut short.
    bool NamesObject(std::string_view name) const;
    std::vector<ArgumentEntry> EntriesOf(Cid candidate) const;
    std::string_view DescriptionOf(Cid candidate) const;

    void CollectVerbCandidates();
    void PushRecords();
    /// An accessible verb takes its source from the client or the player at once, and is rejected without one.
    void ResolveOwnSource(CandidateRecord& record) const;
    void AdvanceWord();
    Outcome ParseArguments();
    void CollectArgumentCandidates();
    void AddArgumentCandidates(const ArgumentEntry& entry);
    void AddAtomCandidates(const ArgumentEntry& entry);
    void AddChoice(std::string_view choice);
    /// False when the world must be asked first.
    bool FilterCandidates();
    bool AsksWorldNow() const;
    /// In a completion, before its last word: whether what the last word may be depends on the world's answer for
    /// this one.
    bool LastWordHangsOnThisOne() const;
    enum class Step : uint8_t { kNextWord, kEnded };
    Step AcceptWord();
    /// The value of the current word, given to every record that is still in the running.
    void ApplyCandidateToRecords(std::vector<CandidateRecord>& to, Cid value);
    void ApplyCandidateToRecord(CandidateRecord& record, Cid value);
    bool ConvertArgument(Cid value, const ArgumentEntry& entry, CommandValue& out) const;
    bool IsRecordComplete(const CandidateRecord& record) const;
    MissingArgument MissingArgumentTypeOf(const CandidateRecord& record) const;
    MissingArgument MissingArgumentType() const;
    /// False when no record takes the list, so that there is nothing to ask.
    bool RequestServerList(size_t pendingAt);
    void Finish();
    void Execute();
    void Validate();
    /// 0 when the front end did not take the question, 1 when it did, 2 when the command stays incomplete.
    int PromptForArgument(const MissingArgument& missing);
    void AppendUsage(const CandidateRecord& record, size_t& notAccessibleAt);
    void AppendArgumentHelp(const ArgumentEntry& entry);
    void AppendNamedArgument(const CandidateRecord& record, size_t index);

    /// True when the completion is final and the parser ends.
    bool Complete();
    std::optional<std::string> CompleteCandidateNames(std::string_view word);
    std::optional<std::string> CompleteFileName(std::string_view word, uint32_t typeMask) const;
    std::optional<std::string> CompleteName(std::string_view word, std::vector<std::string> names) const;

    ZalkClientCore& client;
    ClientWorld& world;
    std::string text;
    size_t cursor = 0;
    size_t previousCursor = 0;
    size_t endMark = std::string::npos;
    uint16_t completeWords = 0;
    uint16_t wordNumber = 0;
    uint32_t nameIndex = 0;
    std::vector<Cid> values;
    std::vector<CandidateRecord> records;
    /// The texts of choice candidates and of the world's completions, indexed by their `Cid`s.
    std::vector<std::string> choiceTexts;
    ParserOptions options;
    std::string messages;
    std::optional<std::string> completion;
    /// The default answer of a missing argument, put back into the input line when it is not given.
    std::string defaultAnswer;
    Cid context;
};

/// The completion of the last word from the names that it may stand for: the one name that is left or that the word
/// names whole, the word carried on as far as all the names agree, or nothing. The front end is shown the names when
/// more than one is left, and is given them all in a nested completion.
std::optional<std::string> CompleteName(std::string_view word, std::vector<std::string> names, uint32_t nameIndex,
                                        bool nested, WordForm form = WordForm::kPlain);

/// The parsers of the client: at most one waits for the world, and those started meanwhile wait behind it in order.
class CommandParsers {
public:
    explicit CommandParsers(ZalkClientCore& client) : client(client) {}

    /// Parses a line, or queues it behind the parser that waits.
    void Start(std::string_view text, Cid candidate, ParserOptions options,
               CmdParser::Mode mode = CmdParser::Mode::kParse);
    /// Completes the input line.
    void Expand(std::string_view text, bool fullExpand, bool skipBuiltins);
    /// Completes the answer to the world's question.
    void ExpandPrompt(std::string_view text, uint32_t promptId);
    /// The world answered the lookup of the waiting parser; false when none waits.
    bool AnswerLookup(Cid object, uint32_t position);
    bool AnswerCompletion(std::span<const std::string_view> names);
    bool Waiting() const { return waiting != nullptr; }
    /// A new world: nothing waits any more.
    void Reset();

    /// Raised while a completion runs; a completion started meanwhile is nested.
    uint32_t completionDepth = 0;

private:
    void Begin(std::unique_ptr<CmdParser> parser);
    void RunQueued();
    /// Takes a step of the parser with the word, the world's or the player's, of the line that it parses.
    CmdParser::Outcome Step(CmdParser& parser, const std::function<CmdParser::Outcome(CmdParser&)>& step);

    ZalkClientCore& client;
    std::unique_ptr<CmdParser> waiting;
    std::deque<std::unique_ptr<CmdParser>> queued;
};

}  // namespace orvak::client
