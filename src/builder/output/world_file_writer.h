#pragma once

#include <string>

#include "api/zalk_builder.h"
#include "builder/database/compile_options.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/definitions/public_symbols.h"
#include "builder/diagnostics/diagnostics.h"

namespace orvak::builder {

/// What the world file is made from: the parts of the compile that writing it reads and completes.
struct WorldOutput {
    WorldDatabase& database;
    ResourceFiles& resources;
    const PublicSymbols& publics;
    CompileOptions& options;
    const DiagnosticState& diagnostics;
    ZalkBuilder& host;  ///< Holds the map.
};

/// Writes the generated world with the host's map, and the public symbols. Any error or halt on the way is left in the
/// error level, and leaves an earlier world file as it was.
void WriteWorldFile(const WorldOutput& output, const std::string& worldPath, const std::string& symbolPath);

}  // namespace orvak::builder
