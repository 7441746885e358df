#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/server_types.h"

namespace orvak::server {

/// The connections that have closed lately, one entry for each key and address, whose traffic adds up over their
/// visits. Only the most recent entries are kept: a world that runs for months meets a new guest at every visit.
///
/// The texts of all entries lie in one buffer. Entries are made as a crowd leaves, while the blocks of its links are
/// being freed; small blocks of their own would lie scattered among those and keep much of the memory that the crowd
/// used from going back to the system. World thread only.
class DisconnectHistory {
public:
    static constexpr size_t kMostEntries = 1024;

    void Record(const NetworkProfileInfo& visit);
    /// The least recently seen first.
    void AppendTo(std::vector<NetworkProfileInfo>& connections) const;
    void Clear();

private:
    struct TextSpan {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    struct Entry {
        TextSpan key;
        TextSpan address;
        TextSpan connection;
        NetworkProfileInfo counts;  ///< Without its texts.
    };

    std::string_view TextOf(TextSpan span) const { return std::string_view(texts).substr(span.offset, span.length); }
    TextSpan Keep(std::string_view text);
    /// Drops the least recently seen quarter, and the texts that only they used.
    void DropOldest();

    std::string texts;
    std::vector<Entry> entries;
};

}  // namespace orvak::server
