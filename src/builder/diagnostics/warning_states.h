#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "builder/syntax/source_position.h"
#include "lexer/token.h"
#include "lexer/warning_pragmas.h"

namespace orvak::builder {

/// The numbered diagnostics. `#pragma ignore`, `warn` and `error` take the number or the name.
enum class Warning : int32_t {
    kBadCacheFile = 1001,
    kValueChanged = 2001,
    kEmptyExpression = 2002,
    kFilterRightmost = 2003,
    kAnythingNoList = 2004,
    kAccidentalAssign = 2005,
    kListWithoutFilter = 2006,
    kEmptyElse = 2008,
    kListDoubleInit = 3001,
    kOverrideBeforeDef = 3002,
    kUnknownVar = 3004,
    kUnusedLabel = 3005,
    kUnusedVar = 3006,
    kNoEffect = 3007,
    kSetAtTop = 3008,
    kCallByRef = 3009,
    kEmptySwitch = 3010,
    kVarBeforeDef = 3011,
    kLoopChecks = 3012,
    kOldNewSyntax = 4001,
    kRedundantWaitfor = 4003,
    kMapFormat = 4004,
    kNewName = 4005,
    kCallExt = 4006,
    kInitProc = 5001,
    kFrequentCall = 5002,
};

const char* WarningNameByCode(Warning warning);
/// Every warning's name, in the order of their codes, as `#pragma` and the compiler's options take them.
std::vector<std::string_view> WarningNames();

/// The warning levels as the pragmas change them. Every state that was ever current keeps its id, so that a warning
/// raised long after the parse obeys the pragmas at its place in the source.
class WarningStates final : public WarningPragmas {
public:
    WarningStateId CurrentWarningState() const { return current; }
    WarningLevel GetLevel(WarningStateId state, Warning warning) const;

    std::optional<int32_t> WarningCodeByName(std::string_view name) const override;
    void SetWarningRange(int32_t firstCode, int32_t lastCode, WarningLevel level) override;
    void PushWarningState() override { stack.push_back(current); }
    bool PopWarningState() override;
    void ClearWarningState() override { current = WarningStateId::kDefault; }

private:
    /// One level for each warning, in the order of their codes.
    using WarningState = std::vector<WarningLevel>;

    static WarningState DefaultState();

    std::vector<WarningState> states{DefaultState()};
    std::map<WarningState, WarningStateId> ids{{DefaultState(), WarningStateId::kDefault}};
    std::vector<WarningStateId> stack;
    WarningStateId current = WarningStateId::kDefault;
};

}  // namespace orvak::builder
