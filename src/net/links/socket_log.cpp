/*
 * Holds log lines while no file is open; adding a line or opening a file writes out whatever is
 * held, in order, then empties the queue.
 */
#include "net/links/socket_log.h"

#include <cstdio>
#include <utility>

#include "utils/files/files.h"

namespace orvak {

void SocklibLogInfo::AddLine(std::string line) {
    // A 51st line pushes out the first.
    if (keptLines.size() == kMaxKeptLines) keptLines.pop_front();
    keptLines.push_back(std::move(line));
    WriteKeptLines();
}

void SocklibLogInfo::Open(std::string_view path) {
    file = OpenFile(path, "a");
    WriteKeptLines();
}

void SocklibLogInfo::WriteKeptLines() {
    if (!file) return;
    for (const std::string& line : keptLines) std::fputs(line.c_str(), file.get());
    std::fflush(file.get());
    keptLines.clear();
}

}  // namespace orvak
