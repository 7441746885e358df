#include "pager/hub_cache/hub_record.h"

#include <algorithm>

#include "utils/strings/number_text.h"

namespace orvak::pager {

HubRecord HubRecord::Parse(std::string_view text) {
    QueryParams decoded;
    decoded.ParseParamStr(text);
    HubRecord record;
    for (const QueryParam& pair : decoded) {
        // Records are C texts at the hub: an escaped NUL ends the value.
        const std::string_view value = std::string_view(pair.value).substr(0, pair.value.find('\0'));
        record.pairs.push_back({pair.name, std::string(value)});
    }
    return record;
}

std::optional<std::string_view> HubRecord::Find(std::string_view name) const {
    const auto pair = std::ranges::find(pairs, name, &QueryParam::name);
    if (pair == pairs.end()) return std::nullopt;
    return pair->value;
}

uint32_t HubRecord::GetULong(std::string_view name) const {
    return ParseU32(Get(name)).ValueOr(0);
}

void HubRecord::Set(std::string_view name, std::string_view value) {
    const auto pair = std::ranges::find(pairs, name, &QueryParam::name);
    if (pair == pairs.end()) {
        pairs.push_back({std::string(name), std::string(value)});
    } else {
        pair->value = value;
    }
}

void HubRecord::Delete(std::string_view name) {
    std::erase_if(pairs, [name](const QueryParam& pair) { return pair.name == name; });
}

void HubRecord::KeepOnly(std::span<const std::string_view> names) {
    std::erase_if(pairs,
                  [names](const QueryParam& pair) { return std::ranges::find(names, pair.name) == names.end(); });
}

void HubRecord::Rename(KeyRenames renames) {
    for (const KeyRename& rename : renames) {
        const std::optional<std::string_view> value = Find(rename.key);
        if (!value) continue;
        const std::string moved(*value);
        Set(rename.column, moved);
        Delete(rename.key);
    }
}

std::string_view LookupColumnName(std::string_view key, KeyRenames renames) {
    const auto pair = std::ranges::find(renames, key, &KeyRename::key);
    return pair == renames.end() ? key : pair->column;
}

std::string_view LookupKeyName(std::string_view column, KeyRenames renames) {
    const auto pair = std::ranges::find(renames, column, &KeyRename::column);
    return pair == renames.end() ? column : pair->key;
}

}  // namespace orvak::pager
