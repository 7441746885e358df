/*
 * Splits and rebuilds the texts of settings by consuming a view from its front. `ParseParamText`
 * decodes names and `FormatParamText` encodes them again, while values pass through both as they
 * are, so a reader that wants the plain value calls `UrlDecoded` on what `ParamLookup` gives.
 */
#include "server/players/access/param_text.h"

#include <unordered_set>

#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

/// Takes off the front of `text` an item and the separator behind it.
std::string_view ConsumeItem(std::string_view& text, std::string_view separators) {
    const std::string_view item = ConsumeUntil(text, separators);
    // The separator goes even when the item before it is empty, so each call shortens a text that
    // is not empty and the callers' loops end.
    if (!text.empty()) text.remove_prefix(1);
    return item;
}

std::string ReadKey(std::string_view item, KeyListForm form) {
    if (form == KeyListForm::kUrlEncoded) return UrlDecoded(item);
    return form == KeyListForm::kCanonical ? ToCkey(item) : std::string(item);
}

}  // namespace

ParamMap ParseParamText(std::string_view text) {
    ParamMap params;
    while (!text.empty()) {
        std::string_view pair = ConsumeItem(text, "&;");
        if (pair.empty()) continue;
        const std::string name = UrlDecoded(ConsumeUntil(pair, "="));
        // The first "=" divides the pair: "a=1=2" gives the value "1=2". "a=" has an empty value
        // and "a" has none, and `FormatParamText` keeps the two apart.
        params.Set(name, ConsumePrefix(pair, "=") ? std::optional<std::string>(pair) : std::nullopt);
    }
    return params;
}

std::string FormatParamText(const ParamMap& params) {
    std::string text;
    for (const auto& param : params.InPoolOrder()) {
        if (!text.empty()) text += '&';
        text += UrlEncoded(param.key);
        // The value is still in its encoded form. Encoding it here would turn "%26" into "%2526".
        if (param.value) text += StrCat("=", *param.value);
    }
    return text;
}

std::optional<std::string_view> ParamLookup(const ParamMap& params, std::string_view name) {
    const std::optional<std::string>* value = params.Lookup(name);
    if (!value || !*value) return std::nullopt;
    // The view points into `params` and lasts no longer than that entry's value.
    return **value;
}

std::vector<std::string> ParseKeyList(std::string_view text, KeyListForm form) {
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    while (!text.empty()) {
        std::string key = ReadKey(ConsumeItem(text, ","), form);
        // Duplicates are judged after the conversion, so two spellings of one canonical key give
        // one item, at the place of the first. Commas divide before decoding, so a "%2C" stays
        // inside its key.
        if (seen.insert(key).second) keys.push_back(std::move(key));
    }
    return keys;
}

std::string UrlDecoded(std::string_view text) {
    return StringEditor().AddUrlDecoded(text).DetachStr();
}

std::string UrlEncoded(std::string_view text) {
    return StringEditor().AddUrlEncoded(text).DetachStr();
}

}  // namespace orvak::server
