#pragma once

#include <functional>
#include <vector>

#include "builder/driver/compilation.h"
#include "world_format/values/ids.h"

// The resource, script and interface files that a project includes. Each generation takes them in at fixed points.

namespace orvak::builder {

/// Announces "loading" and calls `take` for each project file of the kinds (extensions, "|" between them), in the
/// project's order, until the compile is halted or `take` answers false.
void ForEachProjectFile(const Compilation& compilation, const char* extensions,
                        const std::function<bool(const ProjectFile&)>& take);

/// Copies the entries of the project's resource files into the world's, but those that it has already.
void LoadProjectResources(Compilation& compilation);

/// Checks the project's script files and packs them. Gives their resource ids, in the order of the project.
std::vector<ResourceId> LoadProjectScripts(Compilation& compilation);

/// Packs the project's interface files and every file that they name. Gives the resource id of the last one, which is
/// the world's, or `kNoId`.
ResourceId LoadProjectInterface(Compilation& compilation);

}  // namespace orvak::builder
