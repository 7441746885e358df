// Lines typed while playing: the command parser decides which verb or built-in verb they name.

#include "client/commands/cmd_parser.h"
#include "client/zalk_client_core.h"

namespace orvak::client {

bool ZalkClientCore::ParseTypedCommand(std::string_view line, bool echo, bool promptOptional, bool skipBuiltins) {
    ParserOptions options = ParserOption::kExecuteWhenComplete;
    if (echo) options.Set(ParserOption::kEcho);
    if (promptOptional) options.Set(ParserOption::kPromptOptional);
    if (skipBuiltins) options.Set(ParserOption::kSkipBuiltins);
    parsers.Start(line, Cid::Null(), options);
    return true;
}

void ZalkClientCore::PromptCommandFor(std::string_view text, Cid candidate) {
    parsers.Start(text, candidate, {ParserOption::kPromptMissing, ParserOption::kPrintMessages});
}

}  // namespace orvak::client
