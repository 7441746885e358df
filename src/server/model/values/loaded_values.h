#pragma once

#include "world_format/values/value.h"

namespace orvak::server {

/// A constant of the world file as the running world may hold it. No file can name a live object, and a constant that
/// must be built at run time is left to an init proc: both become null.
constexpr Value AsLoadedConstant(Value value) {
    using enum ValueTag;
    const bool isPlain = value.IsNumber() || value.IsString() || value.Is(kFile) || value.Is(kResource) ||
                         value.Is(kProc) || value.Is(kResourceRef) || value.Is(kWorld) || value.Is(kGlobalVars) ||
                         IsTypePathTag(value.tag);
    return isPlain ? value : kNullValue;
}

}  // namespace orvak::server
