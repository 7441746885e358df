#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/settings/config_set.h"

namespace orvak {

/// One setting at one level.
struct ConfigRecord {
    ConfigSetEnum set;
    ConfigLevel level;
    std::string key;        ///< Spelled as when it was first made.
    std::string value;      ///< Lines are separated by "\n".
    bool deleted = false;   ///< Hidden from look-ups, and dropped once its file is written.
    bool modified = false;  ///< Made, changed or deleted since its file was last written.
    uint64_t serial = 0;    ///< Grows with every record made.
};

/// Shared, so that a record in a caller's hands stays readable when its set is read again.
using ConfigRecordPtr = std::shared_ptr<ConfigRecord>;

/// The records of one set, at all levels, and their form in a file.
///
/// A file has a setting to a line: the key, spaces, then the value. A value that begins with "+" adds a line to the
/// value that the key already has.
class ConfigRecords {
public:
    explicit ConfigRecords(ConfigSetEnum set) : set(set) {}

    /// Whether a look-up may give a record. Without one, it may give any.
    using Admits = std::function<bool(const ConfigRecord&)>;

    /// The newest record of that key and level that is not deleted.
    ConfigRecordPtr Find(std::string_view key, ConfigLevel level, const Admits& admits = {}) const;
    /// The next older record of a level after `record` (null for the newest), deleted ones included.
    ConfigRecordPtr Next(const ConfigRecord* record, ConfigLevel level, const Admits& admits = {}) const;
    /// Oldest first.
    std::vector<ConfigRecordPtr> Modified() const;

    /// Makes, replaces or continues a value, as a line of a file would.
    ConfigRecordPtr Store(std::string_view key, std::string_view value, ConfigLevel level);
    /// Makes `record` the newest, in place of the one that has its key and level.
    void Adopt(const ConfigRecordPtr& record);
    void Remove(const ConfigRecord& record);
    void Clear();

    void Parse(std::string_view text, ConfigLevel level);
    std::string Format(ConfigLevel level) const;

private:
    void Insert(const ConfigRecordPtr& record);

    ConfigSetEnum set;
    uint64_t lastSerial = 0;
    std::map<uint64_t, ConfigRecordPtr, std::greater<>> newestFirst;
    std::unordered_map<std::string, std::vector<ConfigRecordPtr>> byFoldedKey;  ///< Each oldest first.
};

}  // namespace orvak
