#pragma once

#include <string>

/// Who the user is and where programs keep that user's files. Each gives an empty text when the system does not tell.
namespace orvak::platform {

std::string LoginName();

/// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHome();

/// $XDG_DATA_HOME, else ~/.local/share. Made, for the user alone, when it is missing.
std::string DataHome();

}  // namespace orvak::platform
