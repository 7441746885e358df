#pragma once

#include <iterator>
#include <string_view>

#include "world_format/values/ids.h"

namespace orvak {

namespace fixed_names {

/// The string ids of the built-in vars, procs and paths. Written `FixedName::kNew`; converts to `StringId` by itself,
/// so it can label a `switch` on one.
enum FixedName : StringId {
#define ORVAK_FIXED_NAME(name, text) name,
#include "world_format/code/fixed_names.def"
#undef ORVAK_FIXED_NAME
};

}  // namespace fixed_names

using fixed_names::FixedName;

/// The text of each fixed name, by its id.
inline constexpr std::string_view kFixedNameTexts[] = {
#define ORVAK_FIXED_NAME(name, text) text,
#include "world_format/code/fixed_names.def"
#undef ORVAK_FIXED_NAME
};

inline constexpr StringId kFixedNameCount = std::size(kFixedNameTexts);
static_assert(kFixedNameCount == 353);

}  // namespace orvak
