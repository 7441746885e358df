#pragma once

namespace orvak::builder {

/// How the host wants the compile in progress to go.
struct CompileOptions {
    bool debug = false;            ///< Code carries its source files and lines.
    bool updateMode = false;       ///< A quick refresh for the map editor: procs are not compiled.
    bool adviseMapFormat = false;  ///< Warn, once, if the project does not choose a map format.

    // Each of these lasts for one generation.
    bool release = false;
    bool cleanCompile = false;
};

}  // namespace orvak::builder
