#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

/// The compiled form of the texts that an alias or a macro returns: literal UTF-8, in which the mark 0xFF begins a
/// code.
namespace orvak {

inline constexpr char kAliasCodeMark = '\xFF';

enum class AliasCode : uint8_t {
    kArgument = 0x01,   ///< One more byte follows: the number of the argument, from 1.
    kNoNewline = 0x02,  ///< Written "\..." in the source: the command ends without a line break.
};

/// The command that alias code stands for, given the texts that the user typed for its arguments. Nothing for no code,
/// and for code that no compiler of script files made, which is reported as a fault of the program.
std::optional<std::string> EvalAliasCode(const std::optional<std::string>& code,
                                         std::span<const std::string> arguments);

}  // namespace orvak
