#pragma once

#include <vector>

#include "world_format/ids.h"

// The resource, script and interface files that a project includes. Each generation takes them in at fixed points.

namespace orvak::builder {

/// Copies the entries of the project's resource files into the world's, but those that it has already.
void LoadProjectResources();

/// Checks the project's script files and packs them. Gives their resource ids, in the order of the project.
std::vector<ResourceId> LoadProjectScripts();

/// Packs the project's interface files and every file that they name. Gives the resource id of the last one, which is
/// the world's, or `kNoId`.
ResourceId LoadProjectInterface();

}  // namespace orvak::builder
