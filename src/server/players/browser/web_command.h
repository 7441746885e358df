#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/model/values/owned_value.h"
#include "server/players/clients/client_table.h"
#include "server/players/clients/server_client.h"
#include "utils/containers/flags.h"

// A browser's typed line on its way through the server's parser: the verbs, steps and free text that its first word may
// mean, and for each later word the arguments that it may be, fitted to each verb in turn. The parser is split by
// stage: the verbs and the choice among them (web_commands.cpp), the arguments and the questions for what is missing
// (web_arguments.cpp), and the completion of a word (web_completion.cpp). World thread only.

namespace orvak::server {

/// What a line may mean.
enum class CandidateKind : uint8_t { kStep = 1, kVerb = 2, kFreeText = 4 };

enum class CandidateFlag : uint8_t {
    kSourceFixed = 0x1,  ///< The line, or the verb's own kind, says whose verb it is.
    kSourceFound = 0x2,
    kUnfit = 0x4,     ///< Its arguments are not all there.
    kRejected = 0x8,  ///< A word does not fit it, or nothing offers it.
};
using CandidateFlags = Flags<CandidateFlag>;

/// What a word may be as an argument.
enum class ArgKind : uint8_t {
    kEmpty = 0,
    kStep = 1,
    kVerb = 2,
    kQuoted = 4,      ///< The text after the opening quote.
    kRestOfLine = 5,  ///< Command text.
    kInteger = 6,
    kValue = 7,       ///< An object or a number.
    kLoneQuote = 8,   ///< A text or file argument of which nothing is typed yet: the quote that it would open.
    kFileName = 9,    ///< From a single-quoted word.
    kFreeWord = 10,   ///< For an argument of no type.
    kWorldList = 11,  ///< One of the world's objects, still to be listed.
    kProcList = 12,   ///< One of what a list of the world's making holds, still to be listed.
    kChoice = 13,     ///< An entry of such a list.
    kListPending = 14,
};

struct WebArg {
    ArgKind kind = ArgKind::kEmpty;
    OwnedValue value;
    std::string text;
    uint32_t number = 0;  ///< A step's index, an integer, or the types of a list.
};

/// The rule of one argument of a verb.
struct ArgEntry {
    InputTypes types;
    uint8_t range = 0;
    SourceKind source = SourceKind::kNone;

    InputTypes Bare() const { return types.Without({InputType::kNull}); }
    bool IsOptional() const { return types.Has(InputType::kNull); }
    bool IsList() const { return source == SourceKind::kWorld || source == SourceKind::kList; }
};

struct WebCandidate {
    CandidateKind kind = CandidateKind::kVerb;
    ProcId verb = kNoId;
    uint32_t step = 0;  ///< The index of a step's word.
    OwnedValue source;
    CandidateFlags flags;
    std::vector<WebArg> fitted;
    std::optional<size_t> rejectedAt;
};

/// While it is read, the line asks objects their names and lists of procs, any of which may delete an object that it
/// holds: the walk over the world's values sees every record that is being read.
struct WebCommand {
    WebCommand(const ServerClient& client, std::string_view line);
    WebCommand(const WebCommand&) = delete;
    WebCommand& operator=(const WebCommand&) = delete;
    ~WebCommand();

    ClientTicket ticket;
    std::string text;
    size_t cursor = 0;
    size_t previousCursor = 0;
    /// Where the last word begins when it is not ended yet: set for a completion only.
    std::optional<size_t> lastWordStart;
    int wordIndex = 0;
    uint32_t indexSuffix = 0;  ///< The N of the current word's name.N.
    bool resolvesAfterWord = false;
    bool isResolved = false;
    bool isCompletion = false;
    bool rerunsWhenUnique = false;
    std::optional<std::string> tag;  ///< Of a completion request, until its answer.
    int depth = 0;
    std::vector<WebCandidate> candidates;
    std::vector<WebArg> args;     ///< What the current word may be.
    WebCommand* older = nullptr;  ///< The record that was being read when this one began.

    std::string_view Rest() const { return std::string_view(text).substr(std::min(cursor, text.size())); }
    bool AtLastWord() const { return lastWordStart && cursor == *lastWordStart; }
};

/// How a typed word is compared with a name: as a whole word that the line goes on after, or, for a word still being
/// typed, anywhere in the name.
enum class NameMatcher : bool { kWhole, kPartial };

bool MatchesName(NameMatcher matcher, std::string_view typed, std::string_view name);

// web_commands.cpp

/// The objects that the browser shows the player, and those that the player carries.
std::vector<Value> ShownObjects(ServerClient& client);
/// The value that a browser names by its packed reference, when the browser has been shown it or the player carries
/// it; else null.
Value ShownValueOf(ServerClient& client, uint32_t packed);
/// The display name of an object, as its appearance names it.
std::string ObjectName(Value object);
bool OffersVerb(Value object, ProcId verb);
/// The name of the candidate's verb or step.
std::string CandidateName(const WebCandidate& candidate);
/// The object that offers the verb to the client without being named on the line, or null.
Value GetVerbSource(ServerClient& client, ProcId verb);
/// The shown objects that offer the verb and match the text, as value arguments; `limit` 0 for all.
void FindVerbSources(ServerClient& client, NameMatcher matcher, std::string_view typed, uint32_t suffix, ProcId verb,
                     std::vector<WebArg>& out, size_t limit = 0);
void AdvanceWebCommandWord(WebCommand& command);
/// Runs the line; the record is done with when this returns.
void RunWebCommand(WebCommand& command);

// web_arguments.cpp

std::vector<ArgEntry> CandidateArgEntries(const WebCandidate& candidate);
void CollectArgCandidates(ServerClient& client, NameMatcher matcher, std::string_view typed, WebCommand& command,
                          const WebCandidate& candidate, std::vector<WebArg>& out);
/// The arguments that the word at the cursor may be, for every candidate, and what follows from them.
void ParseWebCandidates(WebCommand& command);
void ParseWebArgs(WebCommand& command, bool isPromptMode);
/// The candidates are run when one is chosen, or asked about.
void ResolveWebCommand(WebCommand& command);
struct ArgReport {
    InputTypes types;
    bool wantsMore = false;
};
ArgReport WebArgumentReport(WebCommand& command);
void WebPromptStage(WebCommand& command);
void RunWebCandidate(ServerClient& client, std::string_view text, const WebCandidate& candidate);
std::string WebArgText(const WebArg& arg);

// web_completion.cpp

/// At the last word of a completion: answers it. True when the record is done with.
bool SendWebCompletion(WebCommand& command);

}  // namespace orvak::server
