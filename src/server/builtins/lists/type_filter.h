/*
 * Tests the tag of a value against a set of input kinds, so that a walk can pass over items nobody
 * asked for. An empty filter matches nothing here, so a caller for whom an empty mask means no
 * restriction must check for that first.
 */
#pragma once

#include "world_format/values/input_type.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// Whether a value is of one of the kinds after `as`.
constexpr bool MatchesTypeFilter(Value value, InputTypes filter) {
    if (filter.Has(InputType::kAnything)) return true;
    switch (value.tag) {
        case ValueTag::kNull: return filter.Has(InputType::kNull);
        case ValueTag::kTurf: return filter.Has(InputType::kTurf);
        case ValueTag::kObj: return filter.Has(InputType::kObj);
        case ValueTag::kMob: return filter.Has(InputType::kMob);
        case ValueTag::kArea: return filter.Has(InputType::kArea);
        case ValueTag::kString: return filter.Has(InputType::kText);
        case ValueTag::kResource: return filter.Has(InputType::kFile);
        case ValueTag::kNumber: return filter.Has(InputType::kNum);
        // Values such as clients, lists and images pass only through `kAnything`.
        default: return false;
    }
}

}  // namespace orvak::server
