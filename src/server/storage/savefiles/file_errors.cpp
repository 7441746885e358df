#include "server/storage/savefiles/file_errors.h"

#include <cerrno>
#include <string>

#include "server/model/hosting/server_log.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"

namespace orvak::server {

bool ReportSavefileError(std::string_view message, std::FILE* stream, std::source_location place) {
    const int number = errno;
    const std::string reason = GetLastErrorText();
    ServerLogPrintf("ORVAK Error:(%s,%u) %s\n", std::string(GetFileName(place.file_name())).c_str(), place.line(),
                    std::string(message).c_str());
    if (stream && std::ferror(stream)) {
        ServerLogPrintf("File system error %d (%s)\n", number, reason.c_str());
        std::clearerr(stream);
    }
    return false;
}

}  // namespace orvak::server
