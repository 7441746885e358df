#pragma once

#include <string_view>

// What the containers report of their own faults. The diagnostics, which stand above the containers, define it.

namespace orvak {

/// A line on the bug output, as `InternalBugPrinter` writes one.
void ReportContainerBug(std::string_view line);

}  // namespace orvak
