#pragma once

#include <string>

#include "builder/driver/compilation.h"

namespace orvak::builder {

/// Makes a new world from the object tree. Its resource and public-symbol files are named `baseName` and lie in the
/// working folder.
void GenerateWorld(Compilation& compilation, const std::string& baseName);

/// Loads the map files that the project includes, each above those before it.
void LoadProjectMaps(Compilation& compilation);

}  // namespace orvak::builder
