#pragma once

#include <span>
#include <string>
#include <string_view>

#include "api/zalk_builder.h"

namespace karnap {

struct CommandLine {
    std::string project;
    bool wantsHelp = false;
    bool wantsWarningNames = false;  ///< A warning option was given the name `list`.
    std::string complaint;           ///< Empty when the usage is sound.
};

/// Reads the arguments after the program's name, handing each option to the builder as it comes.
CommandLine ReadCommandLine(std::span<char*> arguments, orvak::ZalkBuilder& builder);

std::string Usage();
/// The names that the warning options take, a line of the usage's width each.
std::string WarningNamesText();

}  // namespace karnap
