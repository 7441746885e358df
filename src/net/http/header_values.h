#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/addresses/query_params.h"

namespace orvak {

/// One element of a header's comma-separated list, such as `text/html; charset="utf-8"`.
struct HeaderValue {
    std::string value;
    QueryParams params;
};

/// Consumes the list at the start of `text`. What remains is where the syntax was left.
std::vector<HeaderValue> ParseHeaderValues(std::string_view& text);

}  // namespace orvak
