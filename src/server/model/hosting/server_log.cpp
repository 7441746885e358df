/*
 * Writes the server's messages to the log file when one is open and to the front end otherwise,
 * all through one shared state that has no lock. The two printf forms first put out a date line if
 * one is due, then the formatted text. The date line goes through the plain writer, which adds no
 * date, so the two cannot call each other in a loop.
 */
#include "server/model/hosting/server_log.h"

#include <chrono>
#include <cstdarg>
#include <ctime>

#include "api/zalk_server.h"
#include "platform/clocks.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

/// Puts the date in the log ahead of a message, once an hour at most.
class DateLine {
public:
    void WriteIfDue() {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(platform::WallNow());
        // Since `lastWritten` starts at zero, the first message gets a date whenever dates are on.
        if (!hosting.logDates || now - lastWritten <= std::chrono::hours(1)) return;
        lastWritten = now;
        const time_t seconds = now.count();
        // `ctime_r` needs 26 bytes and ends its text with a line feed, so the message that follows
        // starts on its own line.
        char line[32];
        if (ctime_r(&seconds, line)) ServerLogPuts(line);
    }

private:
    std::chrono::seconds lastWritten{};
};

struct ServerLog {
    std::string fileName;
    UniqueFile file;
    // Two timers, so that a date written for log text does not use up the one due before output
    // text.
    DateLine logDate;
    DateLine outputDate;
} serverLog;

}  // namespace

void ServerLogPrintf(const char* format, ...) {
    serverLog.logDate.WriteIfDue();
    va_list arguments;
    va_start(arguments, format);
    ServerLogPuts(StrFormatV(format, arguments));
    va_end(arguments);
}

void ServerOutputPrintf(const char* format, ...) {
    serverLog.outputDate.WriteIfDue();
    va_list arguments;
    va_start(arguments, format);
    HostPutsPreText(StrFormatV(format, arguments));
    va_end(arguments);
}

void ServerLogPuts(std::string_view text) {
    if (text.empty()) return;
    if (!serverLog.file) {
        // With neither a file nor a facade the text is dropped.
        if (hosting.facade) hosting.facade->PutsLog_SIO(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), serverLog.file.get());
    std::fflush(serverLog.file.get());
}

bool SetServerLogFile(std::string_view name) {
    // The old file closes first, so a failed open leaves none and `ServerLogPuts` turns to the
    // front end. The new name stays even then.
    serverLog.file.reset();
    serverLog.fileName = name.empty() ? "" : GetAbsolutePath(name);
    if (name.empty()) return true;
    CreatePathTo(serverLog.fileName);
    serverLog.file = OpenFile(serverLog.fileName, "a");
    return serverLog.file != nullptr;
}

const std::string& GetServerLogFile() {
    return serverLog.fileName;
}

}  // namespace orvak::server
