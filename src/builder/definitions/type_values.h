#pragma once

#include <span>

#include "builder/definitions/type_bodies.h"

namespace orvak::builder {

/// Completes the records of all types, once the last is defined: each gets its parent's id, the values of built-in vars
/// that it and its ancestors set, its init proc and its map pop. The values of `/world` become the world's settings.
void GenerateTypeInitValues(std::span<TypeInitRecord> bodies);

}  // namespace orvak::builder
