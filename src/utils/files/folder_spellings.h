#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Finding a name in a folder in any letter case, without reading a large folder for each name. The names of the
/// folders looked in last are kept by the case they ignore, and the system reports each name that comes or goes
/// there, whoever makes or removes it, so that no answer rests on a listing that has gone out of date. Where the
/// system will not report, as on a folder that another machine serves, the folder is read each time. Any thread.
namespace orvak {

/// Of the names in `folder` (empty for the working one) that equal `name` ignoring case, the lowest; none when there
/// is none or the folder cannot be read.
std::optional<std::string> FindSpellingInFolder(const std::string& folder, std::string_view name);

}  // namespace orvak
