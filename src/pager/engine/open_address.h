#pragma once

#include <string>
#include <string_view>

namespace orvak::pager {

/// The first `tag` ("##host") in the text that the end of the text or a "#" follows; null when there is none.
const char* FindFragmentTag(std::string_view text, std::string_view tag);
/// Cuts the first occurrence of `marker` out of the text.
void RemoveMarker(std::string& text, std::string_view marker);

}  // namespace orvak::pager
