#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/addresses/query_params.h"

namespace orvak::pager {

/// One pair of a rename table: the name under which the hub sends a field, and the column that stores it.
struct KeyRename {
    std::string_view key;
    std::string_view column;
};

using KeyRenames = std::span<const KeyRename>;

/// One record of the hub: names and values in the order given. Unlike `QueryParams`, names are compared exactly as
/// written, as the hub's records are. A look-up takes the first pair of a name.
class HubRecord {
public:
    HubRecord() = default;

    /// From a parameter text: pairs of a name, "=" and a URL-decoded value, separated by ";" or "&". A value ends at
    /// its first NUL, if it decodes to one.
    static HubRecord Parse(std::string_view text);

    bool Has(std::string_view name) const { return Find(name).has_value(); }
    std::optional<std::string_view> Find(std::string_view name) const;
    /// Empty when missing.
    std::string_view Get(std::string_view name) const { return Find(name).value_or(std::string_view{}); }
    /// Decimal; 0 when missing or no number.
    uint32_t GetULong(std::string_view name) const;

    /// Replaces the value of the first pair with the name, or appends a pair.
    void Set(std::string_view name, std::string_view value);
    void Set(std::string_view name, uint32_t number) { Set(name, std::to_string(number)); }
    /// Removes every pair of the name.
    void Delete(std::string_view name);
    /// Removes every pair whose name is not among `names`.
    void KeepOnly(std::span<const std::string_view> names);
    /// For each pair of the table in order: a record that has the key gets the column instead, with its value.
    void Rename(KeyRenames renames);

    /// The record as a URL-encoded parameter text.
    std::string UrlParamStr() const { return GetUrlParamStr(pairs); }

private:
    std::vector<QueryParam> pairs;
};

/// The column of the first pair whose key is `key`; else the key itself.
std::string_view LookupColumnName(std::string_view key, KeyRenames renames);
/// The key under which a column is written in output: the first pair whose column it is; else the column itself.
std::string_view LookupKeyName(std::string_view column, KeyRenames renames);

}  // namespace orvak::pager
