#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/trees/sorted_string_map.h"

// The texts in which bans and friends lists are stored. Unlike `QueryParams`, these leave values as they were written,
// so that rewriting one field of a setting does not disturb the others.

namespace orvak::server {

/// A name without "=" has no value.
using ParamMap = SortedStringMap<std::optional<std::string>>;

/// Reads "a=1;b&c=x%26y". Only the names are decoded, and a repeated one keeps its last value.
ParamMap ParseParamText(std::string_view text);
std::string FormatParamText(const ParamMap& params);

/// Nothing when the name is absent or has no value.
std::optional<std::string_view> ParamLookup(const ParamMap& params, std::string_view name);

enum class KeyListForm { kVerbatim, kUrlEncoded, kCanonical };

/// The distinct items between commas, decoded or made canonical as `form` asks.
std::vector<std::string> ParseKeyList(std::string_view text, KeyListForm form = KeyListForm::kVerbatim);

/// The texts that `textOf` makes of the items, with commas between them.
template <typename Items, typename TextOf = std::identity>
std::string JoinWithCommas(Items&& items, TextOf textOf = {}) {
    std::string text;
    for (const auto& item : items) text.append(textOf(item)) += ',';
    if (!text.empty()) text.pop_back();
    return text;
}

std::string UrlDecoded(std::string_view text);
std::string UrlEncoded(std::string_view text);

}  // namespace orvak::server
