#pragma once

#include "builder/definitions/hard_vars.h"
#include "builder/names/generation.h"
#include "world_format/values/value_words.h"

// The compile-time values of `/world` and `/client`, most of which are settings or flags of the whole world. Each takes
// a built-in var's name and checked value, and ignores a var that has no effect.

namespace orvak::builder {

void ApplyWorldValue(const Generation& compile, KeyedValue setting);
void ApplyClientValue(const Generation& compile, KeyedValue setting, HardVars& hardVars);

}  // namespace orvak::builder
