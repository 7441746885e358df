#pragma once

#include <cstdint>

#include "lexer/token.h"

namespace orvak::builder {

/// Names one set of warning levels. `kDefault` is the set that no pragma has touched.
enum class WarningStateId : uint32_t { kDefault = 0 };

/// Where something stands in the source, and the warning levels in force there.
struct SourcePosition {
    uint32_t line = 0;  ///< Nothing is reported at line 0, where the standard definitions stand.
    FileIndex file = kNoFile;
    WarningStateId warnings = WarningStateId::kDefault;
};

}  // namespace orvak::builder
