#pragma once

#include <string_view>

// What the strings report of their own faults. The diagnostics, which stand above the strings, define it.

namespace orvak {

/// A line on the bug output, as `InternalBugPrinter` writes one.
void ReportStringBug(std::string_view line);

}  // namespace orvak
