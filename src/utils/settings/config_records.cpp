#include "utils/settings/config_records.h"

#include <algorithm>
#include <ranges>

#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kLineEnds("\n\0", 2);

bool IsAtLevel(const ConfigRecord& record, ConfigLevel level, const ConfigRecords::Admits& admits) {
    return (level == ConfigLevel::kAny || record.level == level) && (!admits || admits(record));
}

}  // namespace

ConfigRecordPtr ConfigRecords::Find(std::string_view key, ConfigLevel level, const Admits& admits) const {
    const auto namesakes = byFoldedKey.find(AsciiLowered(key));
    if (namesakes == byFoldedKey.end()) return nullptr;
    for (const ConfigRecordPtr& record : namesakes->second | std::views::reverse) {
        if (!record->deleted && IsAtLevel(*record, level, admits)) return record;
    }
    return nullptr;
}

ConfigRecordPtr ConfigRecords::Next(const ConfigRecord* record, ConfigLevel level, const Admits& admits) const {
    const auto next =
        std::find_if(record ? newestFirst.upper_bound(record->serial) : newestFirst.begin(), newestFirst.end(),
                     [&](const auto& item) { return IsAtLevel(*item.second, level, admits); });
    return next == newestFirst.end() ? nullptr : next->second;
}

std::vector<ConfigRecordPtr> ConfigRecords::Modified() const {
    std::vector<ConfigRecordPtr> modified;
    for (const auto& [serial, record] : newestFirst | std::views::reverse) {
        if (record->modified) modified.push_back(record);
    }
    return modified;
}

ConfigRecordPtr ConfigRecords::Store(std::string_view key, std::string_view value, ConfigLevel level) {
    const bool continues = ConsumePrefix(value, "+");
    if (const ConfigRecordPtr record = Find(key, level)) {
        record->value = continues ? StrCat(record->value, "\n", value) : std::string(value);
        return record;
    }
    const auto record = std::make_shared<ConfigRecord>(ConfigRecord{set, level, std::string(key), std::string(value)});
    Insert(record);
    return record;
}

void ConfigRecords::Adopt(const ConfigRecordPtr& record) {
    if (const ConfigRecordPtr old = Find(record->key, record->level)) Remove(*old);
    Insert(record);
}

void ConfigRecords::Remove(const ConfigRecord& record) {
    const auto node = newestFirst.extract(record.serial);
    if (!node) return;
    const auto namesakes = byFoldedKey.find(AsciiLowered(record.key));
    std::erase(namesakes->second, node.mapped());
    if (namesakes->second.empty()) byFoldedKey.erase(namesakes);
}

void ConfigRecords::Clear() {
    newestFirst.clear();
    byFoldedKey.clear();
}

void ConfigRecords::Parse(std::string_view text, ConfigLevel level) {
    while (!text.empty()) {
        std::string line(ConsumeUntil(text, kLineEnds));
        if (!text.empty()) text.remove_prefix(1);
        std::erase(line, '\r');

        std::string_view value = line;
        const std::string_view key = ConsumeUntil(value, " ");
        ConsumeWhile(value, [](char c) { return c == ' '; });
        Store(key, value, level);
    }
}

std::string ConfigRecords::Format(ConfigLevel level) const {
    std::string text;
    for (const auto& [serial, record] : newestFirst | std::views::reverse) {
        if (record->deleted || record->level != level) continue;
        // A first line that itself begins with "+" needs one more, which reading takes off again.
        std::string_view mark = record->value.starts_with('+') ? "+" : "";
        for (const std::string_view line : SplitText(record->value, '\n')) {
            text += StrCat(record->key, " ", mark, line, "\n");
            mark = "+";
        }
    }
    return text;
}

void ConfigRecords::Insert(const ConfigRecordPtr& record) {
    record->serial = ++lastSerial;
    newestFirst.emplace(record->serial, record);
    byFoldedKey[AsciiLowered(record->key)].push_back(record);
}

}  // namespace orvak
