#pragma once

#include <span>

#include "api/zalk_builder.h"
#include "builder/definitions/public_symbols.h"
#include "builder/definitions/type_bodies.h"
#include "builder/names/generation.h"

namespace orvak::builder {

/// Completes the records of all types, once the last is defined: each gets its parent's id, the values of built-in vars
/// that it and its ancestors set, its init proc and its map pop. The values of `/world` become the world's settings.
/// Public types are entered in `publics`; in an update, `host` is told of each map pop.
void GenerateTypeInitValues(const Generation& compile, std::span<TypeInitRecord> bodies, PublicSymbols& publics,
                            ZalkBuilder& host);

}  // namespace orvak::builder
