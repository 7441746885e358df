#pragma once

#include <string>
#include <string_view>

/// The reduced forms under which names are compared. Each keeps ASCII letters and digits and a few marks, and drops
/// every other byte.
namespace orvak {

/// The canonical key: keeps "@", in lower case. Two names are the same key when these forms are equal.
[[nodiscard]] std::string ToCkey(std::string_view name);
/// Keeps "@".
[[nodiscard]] std::string ToCkeyPreserveCase(std::string_view name);
/// Keeps "_", "-" and "@".
[[nodiscard]] std::string ToCKey(std::string_view name);
/// Keeps ".", "_" and "-".
[[nodiscard]] std::string ToCDotPath(std::string_view path);
/// Keeps ".", in lower case.
[[nodiscard]] std::string ToCdotpath(std::string_view path);

}  // namespace orvak
