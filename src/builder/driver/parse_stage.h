#pragma once

#include <string>

#include "builder/driver/compilation.h"

namespace orvak::builder {

/// Starts a new object tree from the host's warning levels and macros and the standard definitions, and then, unless
/// those held an error, reads the project into it. A project file that does not exist leaves the tree at that.
void ParseProject(Compilation& compilation, const std::string& projectPath);

}  // namespace orvak::builder
