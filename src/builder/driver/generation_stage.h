#pragma once

#include <string>

namespace orvak::builder {

/// Makes a new world from the object tree. Its resource and public-symbol files are named `baseName` and lie in the
/// working folder.
void GenerateWorld(const std::string& baseName);

/// Loads the map files that the project includes, each above those before it.
void LoadProjectMaps();

}  // namespace orvak::builder
