/*
 * Writes a script's text to a file or the server log, first stripped of its codes.
 */
#include "server/players/output/text_files.h"

#include <cstdio>

#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "utils/files/files.h"
#include "utils/game_text/text_codes.h"

namespace orvak::server {

std::string TextForFile(std::string_view text, LineEnd lineEnd) {
    // Looked for in the raw text, since stripping the codes would remove it.
    const bool continues =
        text.size() >= 2 && StartsWithTextCode(text.substr(text.size() - 2), TextCode::kContinueLine);
    return WithoutTextCodes(text) + (lineEnd == LineEnd::kAdded && !continues ? "\n" : "");
}

bool AppendTextToFile(std::string_view text, StringId fileName, LineEnd lineEnd) {
    const std::string plain = TextForFile(text, lineEnd);
    if (fileName == kEmptyTextValue.datum) {
        // Passed as an argument, so that a percent sign in the text is not read as a format.
        ServerLogPrintf("%s", plain.c_str());
        return true;
    }
    const std::optional<std::string> path = CheckFileAccess(StringText(fileName), FileUse::kReadAndWrite);
    if (!path) return false;
    UniqueFile file = OpenFile(*path, "a");
    // Folders are made only when no file stands there; one that exists but will not open stays a
    // failure.
    if (!file && !IsFile(*path) && CreatePathTo(*path)) file = OpenFile(*path, "a");
    return file && std::fwrite(plain.data(), 1, plain.size(), file.get()) == plain.size() &&
           std::fflush(file.get()) == 0;
}

}  // namespace orvak::server
