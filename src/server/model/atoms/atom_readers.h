#pragma once

#include <optional>

#include "server/model/values/owned_value.h"
#include "server/model/world/appearance.h"

// Reading an atom's built-in vars. What is missing reads as the default.

namespace orvak::server {

/// A var that `FindAppearanceVar` knows, as the atom has it: the pixel offsets of an obj or mob come from its record.
/// Nothing for any other name.
std::optional<OwnedValue> GetAtomAppearanceVar(Value atom, StringId name);

PixelOffsets GetAtomPixelOffsets(Value atom);

/// What a turf, its area and the movables on it do to sight.
struct TurfSightInfo {
    bool isTransparent = true;
    bool isAreaLit = false;
    uint8_t luminosity = 0;  ///< The brightest of the turf and the movables.
    int8_t infraLuminosity = 0;
};

TurfSightInfo GetTurfSightInfo(TurfId turf);

}  // namespace orvak::server
