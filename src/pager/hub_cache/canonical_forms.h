#pragma once

#include <string>
#include <string_view>

/// The forms under which the hub cache stores and compares paths and keys.
namespace orvak::pager {

/// "Some Author.My Game!" is "someauthor.mygame": the canonical key of what comes before the first "." or "/", a ".",
/// and the canonical key of the rest. A path with no separator gives its key and ".".
std::string CanonHubPath(std::string_view path);
/// See `ToCkey`.
std::string CanonKeyText(std::string_view text);
/// Whether two texts name the same key.
bool SameCkey(std::string_view a, std::string_view b);
/// The hub path under which a world without a hub entry is shown: "orvakraw." and the world's name with its letters
/// and digits, each run of white space after one of them made a "_"; "orvakraw.0raw0" when no letter or digit is left.
std::string RawWorldHubPath(std::string_view worldName);

}  // namespace orvak::pager
