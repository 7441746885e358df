#pragma once

#include "api/zalk_builder.h"

namespace orvak::builder {

/// The active builder, for its host callbacks.
ZalkBuilder& Host();

}  // namespace orvak::builder
