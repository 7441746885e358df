#pragma once

#include <cstdint>
#include <vector>

#include "server/model/world/object_records.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// The var `particles` of an obj or mob: null, or a datum that the movable then holds and watches, so that players are
/// sent it again whenever one of its vars changes. Any other value is a runtime error.
void SetAtomParticles(Value atom, Value particles);

/// What a client of that build is sent of a particles datum, from the record's head on. World thread only: reading
/// the datum's lists takes references.
std::vector<uint8_t> DescribeParticles(DatumId particles, uint32_t build);

}  // namespace orvak::server
