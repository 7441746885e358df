/*
 * Logs failures of savefiles together with the place in the code that reports them, and shortens
 * paths for messages.
 */
#include "server/storage/savefiles/file_errors.h"

#include <cerrno>
#include <optional>
#include <string>

#include "server/model/hosting/server_log.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {

bool ReportSavefileError(std::string_view message, std::FILE* stream, std::source_location place) {
    // Taken before anything else, since the calls below, logging among them, may change `errno`.
    const int number = errno;
    const std::string reason = GetLastErrorText();
    ServerLogPrintf("ORVAK Error:(%s,%u) %s\n", std::string(GetFileName(place.file_name())).c_str(), place.line(),
                    std::string(message).c_str());
    if (stream && std::ferror(stream)) {
        ServerLogPrintf("File system error %d (%s)\n", number, reason.c_str());
        // The stream keeps its error flag until it is cleared, and a later report would blame this
        // error again.
        std::clearerr(stream);
    }
    return false;
}

std::string ShownSavefilePath(std::string_view path) {
    constexpr size_t kShownCharacters = 100;
    // Counts characters, not bytes, so the cut does not split one.
    const std::optional<size_t> cut = Utf8Advance(path, kShownCharacters);
    if (!cut || *cut >= path.size()) return std::string(path);
    return std::string(path.substr(0, *cut)) + "...";
}

}  // namespace orvak::server
