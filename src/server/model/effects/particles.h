#pragma once

#include "world_format/value.h"

namespace orvak::server {

/// The var `particles` of an obj or mob: null, or a datum that the movable then holds and watches, so that players are
/// sent it again whenever one of its vars changes. Any other value is a runtime error.
void SetAtomParticles(Value atom, Value particles);

}  // namespace orvak::server
