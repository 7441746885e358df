#pragma once

#include <optional>
#include <string_view>

namespace orvak {

/// Takes the next field of a database identifier, where colons part them: what comes before the next colon, or all
/// that is left when there is none. After the last field, nothing.
inline std::optional<std::string_view> TakeIdentifierField(std::optional<std::string_view>& rest) {
    if (!rest) return std::nullopt;
    const std::string_view text = *rest;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        rest.reset();
        return text;
    }
    rest = text.substr(colon + 1);
    return text.substr(0, colon);
}

}  // namespace orvak
