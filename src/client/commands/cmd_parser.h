#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/commands/verb_sources.h"
#include "client/console/command_record.h"
#include "utils/containers/cid.h"
#include "utils/containers/flags.h"

// The command parser: which verb or built-in verb a line names, and which value each of its arguments takes. Objects
// that only the world knows are asked for, and the parser waits for the answer; parsers started meanwhile wait behind
// it in the order they came.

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
};
using ParserOptions = Flags<ParserOption>;

enum class RecordFlag : uint32_t {
    kSourceResolved = 0x1,  ///< No source word is needed.
    kSourceFound = 0x2,     ///< Found without being named.
    kRejected = 0x4,
    kIncomplete = 0x8,
};
using RecordFlags = Flags<RecordFlag>;

/// One verb or built-in verb that the line may name, with what it has taken so far.
struct CandidateRecord {
    Cid candidate;
    Cid source;
    size_t failure = std::string::npos;
    RecordFlags flags;
    std::vector<CommandValue> values;
};

class CmdParser {
public:
    CmdParser(ZalkClientCore& client, std::string_view text, Cid candidate, ParserOptions options);
    virtual ~CmdParser() = default;
    CmdParser(const CmdParser&) = delete;
    CmdParser& operator=(const CmdParser&) = delete;

    enum class Outcome : uint8_t { kDone, kWaiting };
    /// Parses on until the line is executed or judged, or until the world must answer.
    Outcome Run();
    /// The world's answer to a lookup: the object (null when it found none) and where in its list it stood.
    Outcome ResumeWithObject(Cid object, uint32_t position);

    /// The usage and error lines that a judged line collected.
    const std::string& Messages() const { return messages; }
    const std::vector<CandidateRecord>& Records() const { return records; }

private:
    std::string_view Rest() const { return std::string_view(text).substr(cursor); }
    std::vector<ArgumentEntry> EntriesOf(Cid candidate) const;
    std::string NameOf(Cid candidate) const;

    void CollectVerbCandidates();
    void PushRecords();
    /// An accessible verb takes its source from the client or the player at once, and is rejected without one.
    void ResolveOwnSource(CandidateRecord& record) const;
    void AdvanceWord();
    Outcome ParseArguments();
    void CollectArgumentCandidates();
    void AddArgumentCandidates(const ArgumentEntry& entry, Cid verb);
    void AddAtomCandidates(const ArgumentEntry& entry);
    /// False when the world must be asked first.
    bool FilterCandidates();
    void AcceptWord();
    void ApplyCandidate(Cid value);
    bool ConvertArgument(Cid value, const ArgumentEntry& entry, CommandValue& out) const;
    bool IsRecordComplete(const CandidateRecord& record) const;
    void RequestServerList(Cid pending);
    void Finish();
    void Execute();
    void Validate();
    void AppendUsage(const CandidateRecord& record);
    void AppendArgumentHelp(const ArgumentEntry& entry);

    ZalkClientCore& client;
    ClientWorld& world;
    std::string text;
    size_t cursor = 0;
    size_t previousCursor = 0;
    uint16_t wordNumber = 0;
    uint32_t nameIndex = 0;
    std::vector<Cid> values;
    std::vector<CandidateRecord> records;
    /// The texts of choice candidates, indexed by their `Cid`s.
    std::vector<std::string> choiceTexts;
    ParserOptions options;
    std::string messages;
    Cid waitingFor;
};

/// The parsers of the client: at most one waits for the world, and those started meanwhile wait behind it in order.
class CommandParsers {
public:
    explicit CommandParsers(ZalkClientCore& client) : client(client) {}

    /// Parses a line, or queues it behind the parser that waits.
    void Start(std::string_view text, Cid candidate, ParserOptions options);
    /// The world answered the lookup of the waiting parser; false when none waits.
    bool AnswerLookup(Cid object, uint32_t position);
    bool Waiting() const { return waiting != nullptr; }
    /// A new world: nothing waits any more.
    void Reset();

private:
    void RunQueued();

    ZalkClientCore& client;
    std::unique_ptr<CmdParser> waiting;
    std::deque<std::unique_ptr<CmdParser>> queued;
};

}  // namespace orvak::client
