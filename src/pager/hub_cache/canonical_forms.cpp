#include "pager/hub_cache/canonical_forms.h"

#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::pager {

std::string CanonHubPath(std::string_view path) {
    const size_t separator = path.find_first_of("./");
    const std::string_view author = path.substr(0, separator);
    const std::string_view name = separator == std::string_view::npos ? std::string_view{} : path.substr(separator + 1);
    return ToCkey(author) + "." + ToCkey(name);
}

std::string CanonKeyText(std::string_view text) {
    return ToCkey(text);
}

bool SameCkey(std::string_view a, std::string_view b) {
    return StrCmpKey(a, b) == 0;
}

std::string RawWorldHubPath(std::string_view worldName) {
    std::string kept;
    bool spaceAfterKept = false;
    for (const char c : worldName) {
        if (IsAsciiAlnum(c)) {
            if (spaceAfterKept) kept += '_';
            kept += c;
            spaceAfterKept = false;
        } else if (IsAsciiSpace(c) && !kept.empty()) {
            spaceAfterKept = true;
        }
    }
    if (spaceAfterKept) kept += '_';
    return "orvakraw." + (kept.empty() ? std::string("0raw0") : kept);
}

}  // namespace orvak::pager
