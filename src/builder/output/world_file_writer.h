#pragma once

#include <string>

#include "api/zalk_builder.h"
#include "builder/definitions/public_symbols.h"
#include "builder/names/generation.h"

namespace orvak::builder {

/// What the world file is made from: the parts of the compile that writing it reads and completes.
struct WorldOutput {
    Generation compile;
    const PublicSymbols& publics;
    ZalkBuilder& host;  ///< Holds the map.
};

/// Writes the generated world with the host's map, and the public symbols. Any error or halt on the way is left in the
/// error level, and leaves an earlier world file as it was.
void WriteWorldFile(const WorldOutput& output, const std::string& worldPath, const std::string& symbolPath);

}  // namespace orvak::builder
