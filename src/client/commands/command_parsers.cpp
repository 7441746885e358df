// The parsers of the client, one at a time waiting for the world.

#include "client/commands/cmd_parser.h"

#include <optional>

#include "client/zalk_client_core.h"

namespace orvak::client {

void CommandParsers::Start(std::string_view text, Cid candidate, ParserOptions options, CmdParser::Mode mode) {
    auto parser = std::make_unique<CmdParser>(client, text, candidate, options, mode);
    // Noted now because the parser may run only later, from the queue, when the client's count can
    // be different.
    parser->worldsWord = client.worldsWord > 0;
    Begin(std::move(parser));
}

// Every run and every resumption goes through here, so a parser marked with worldsWord gets a
// WorldsWord object for each step and has none between steps, while it waits.
CmdParser::Outcome CommandParsers::Step(CmdParser& parser, const std::function<CmdParser::Outcome(CmdParser&)>& step) {
    std::optional<WorldsWord> spoken;
    if (parser.worldsWord) spoken.emplace(client);
    return step(parser);
}

void CommandParsers::Expand(std::string_view text, bool fullExpand, bool skipBuiltins) {
    ParserOptions options;
    if (completionDepth > 0) options.Set(ParserOption::kNestedCompletion);
    if (fullExpand) options.Set(ParserOption::kFullExpand);
    if (skipBuiltins) options.Set(ParserOption::kSkipBuiltins);
    Start(text, Cid::Null(), options, CmdParser::Mode::kComplete);
}

// Without kFullExpand, Complete only offers its result and leaves the text alone.
void CommandParsers::ExpandPrompt(std::string_view text, uint32_t promptId) {
    ParserOptions options;
    if (completionDepth > 0) options.Set(ParserOption::kNestedCompletion);
    Start(text, {CidKind::kInputPrompt, promptId}, options, CmdParser::Mode::kComplete);
}

// At most one parser waits. While it does, later ones are queued unrun and so keep their order;
// one that finishes in its first step is destroyed here.
void CommandParsers::Begin(std::unique_ptr<CmdParser> parser) {
    if (waiting) {
        queued.push_back(std::move(parser));
        return;
    }
    if (Step(*parser, &CmdParser::Run) == CmdParser::Outcome::kWaiting) waiting = std::move(parser);
}

// True means that a parser took the answer, not that it finished: it may ask again and then goes
// back to waiting, with the queue held until it is done.
bool CommandParsers::AnswerLookup(Cid object, uint32_t position) {
    if (!waiting) return false;
    std::unique_ptr<CmdParser> parser = std::move(waiting);
    const auto resume = [&](CmdParser& held) { return held.ResumeWithObject(object, position); };
    if (Step(*parser, resume) == CmdParser::Outcome::kWaiting) {
        waiting = std::move(parser);
        return true;
    }
    RunQueued();
    return true;
}

bool CommandParsers::AnswerCompletion(std::span<const std::string_view> names) {
    if (!waiting) return false;
    std::unique_ptr<CmdParser> parser = std::move(waiting);
    const auto resume = [&](CmdParser& held) { return held.ResumeWithList(names); };
    if (Step(*parser, resume) == CmdParser::Outcome::kWaiting) {
        waiting = std::move(parser);
        return true;
    }
    RunQueued();
    return true;
}

// Stops at the first parser that has to wait; the answer that finishes that one starts the loop
// again.
void CommandParsers::RunQueued() {
    while (!waiting && !queued.empty()) {
        std::unique_ptr<CmdParser> parser = std::move(queued.front());
        queued.pop_front();
        if (Step(*parser, &CmdParser::Run) == CmdParser::Outcome::kWaiting) waiting = std::move(parser);
    }
}

void CommandParsers::Reset() {
    waiting.reset();
    queued.clear();
}

}  // namespace orvak::client
