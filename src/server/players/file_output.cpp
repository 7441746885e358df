#include "server/players/file_output.h"

#include <cstdio>

#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/script_calls.h"
#include "server/model/tables/strings.h"
#include "utils/files/files.h"
#include "utils/game_text/text_codes.h"

namespace orvak::server {
namespace {

bool AppendToFile(const std::string& path, std::string_view text) {
    CreatePathTo(path);
    const UniqueFile file = OpenFile(path, "a");
    return file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && std::fflush(file.get()) == 0;
}

}  // namespace

void OutputLineToFile(StringId fileName, std::string_view text) {
    const std::string line = WithoutTextCodes(text) + '\n';
    if (fileName == FixedName::kEmpty) return ServerLogPrintf("%s", line.c_str());
    const auto path = CheckFileAccess(StringText(fileName), FileUse::kReadAndWrite);
    if (path && !AppendToFile(*path, line)) RuntimeError("bad output");
}

}  // namespace orvak::server
