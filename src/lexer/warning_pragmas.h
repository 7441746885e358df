#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvak {

enum class WarningLevel : uint8_t { kIgnore = 0, kWarn = 1, kError = 2 };

/// What the `#pragma` lines about warnings act on.
class WarningPragmas {
public:
    virtual ~WarningPragmas() = default;

    virtual std::optional<int32_t> WarningCodeByName(std::string_view name) const = 0;
    virtual void SetWarningRange(int32_t firstCode, int32_t lastCode, WarningLevel level) = 0;
    virtual void PushWarningState() = 0;

    /// False when nothing was pushed.
    virtual bool PopWarningState() = 0;

    /// Back to the default levels.
    virtual void ClearWarningState() = 0;
};

}  // namespace orvak
