#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace orvak {

/// The socket layer's log. While it has no file it remembers the latest lines, and writes them when it gets one.
class SocklibLogInfo {
public:
    static constexpr size_t kMaxKeptLines = 50;

    void AddLine(std::string line);
    /// Appends to the file.
    void Open(std::string_view path);
    void Close() { file.reset(); }
    bool IsOpen() const { return file != nullptr; }

private:
    void WriteKeptLines();

    UniqueFile file;
    std::deque<std::string> keptLines;
};

}  // namespace orvak
