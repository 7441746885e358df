#include "builder/diagnostics/warning_states.h"

#include <algorithm>
#include <iterator>

#include "utils/containers/flags.h"

namespace orvak::builder {
namespace {

struct WarningInfo {
    Warning warning;
    const char* name;
    WarningLevel defaultLevel = WarningLevel::kWarn;
};

// A row that names no level takes `kWarn`. Rows stay in the order of the codes, which
// `WarningNames` and the saved states follow.
constexpr WarningInfo kWarnings[] = {
    {Warning::kBadCacheFile, "bad_cache_file"},
    {Warning::kValueChanged, "value_changed"},
    {Warning::kEmptyExpression, "empty_expression"},
    {Warning::kFilterRightmost, "filter_rightmost"},
    {Warning::kAnythingNoList, "anything_no_list"},
    {Warning::kAccidentalAssign, "accidental_assign"},
    {Warning::kListWithoutFilter, "list_without_filter"},
    {Warning::kEmptyElse, "empty_else"},
    {Warning::kListDoubleInit, "list_double_init"},
    {Warning::kOverrideBeforeDef, "override_before_def"},
    {Warning::kUnknownVar, "unknown_var"},
    {Warning::kUnusedLabel, "unused_label"},
    {Warning::kUnusedVar, "unused_var"},
    {Warning::kNoEffect, "no_effect"},
    {Warning::kSetAtTop, "set_at_top"},
    {Warning::kCallByRef, "call_by_ref"},
    {Warning::kEmptySwitch, "empty_switch"},
    {Warning::kVarBeforeDef, "var_before_def"},
    {Warning::kLoopChecks, "loop_checks"},
    {Warning::kOldNewSyntax, "old_new_syntax"},
    {Warning::kRedundantWaitfor, "redundant_waitfor"},
    {Warning::kMapFormat, "map_format"},
    {Warning::kNewName, "new_name"},
    {Warning::kCallExt, "call_ext"},
    {Warning::kInitProc, "init_proc", WarningLevel::kIgnore},
    {Warning::kFrequentCall, "frequent_call", WarningLevel::kIgnore},
};

// Each `Warning` needs a row: without one the search ends at the table's size, which is no valid
// index for the callers.
size_t IndexOf(Warning warning) {
    return static_cast<size_t>(std::ranges::find(kWarnings, warning, &WarningInfo::warning) - kWarnings);
}

}  // namespace

const char* WarningNameByCode(Warning warning) {
    return kWarnings[IndexOf(warning)].name;
}

std::vector<std::string_view> WarningNames() {
    std::vector<std::string_view> names;
    std::ranges::transform(kWarnings, std::back_inserter(names), &WarningInfo::name);
    return names;
}

WarningStates::WarningState WarningStates::DefaultState() {
    WarningState state;
    std::ranges::transform(kWarnings, std::back_inserter(state), &WarningInfo::defaultLevel);
    return state;
}

WarningLevel WarningStates::GetLevel(WarningStateId state, Warning warning) const {
    return states[ToUnderlying(state)][IndexOf(warning)];
}

std::optional<int32_t> WarningStates::WarningCodeByName(std::string_view name) const {
    for (const WarningInfo& info : kWarnings) {
        if (info.name == name) return ToUnderlying(info.warning);
    }
    return std::nullopt;
}

// Both ends count, and codes without a warning are passed over: 2005 to 2008 sets the rows of
// 2005, 2006 and 2008. A first code above the last changes nothing.
void WarningStates::SetWarningRange(int32_t firstCode, int32_t lastCode, WarningLevel level) {
    WarningState state = states[ToUnderlying(current)];
    for (size_t i = 0; i < state.size(); ++i) {
        const int32_t code = ToUnderlying(kWarnings[i].warning);
        if (code >= firstCode && code <= lastCode) state[i] = level;
    }
    // The new id is the index that the list is about to get in `states`. If the levels are known,
    // `emplace` adds nothing and gives the old id, so ignoring 3006 and then warning about it
    // again leads back to the default's id.
    const auto [entry, isNew] = ids.emplace(state, static_cast<WarningStateId>(states.size()));
    if (isNew) states.push_back(state);
    current = entry->second;
}

// With nothing pushed, the current state stays. Clearing to the default does not empty the stack,
// so a later pop still restores what was pushed.
bool WarningStates::PopWarningState() {
    if (stack.empty()) return false;
    current = stack.back();
    stack.pop_back();
    return true;
}

}  // namespace orvak::builder
