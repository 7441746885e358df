/*
 * Finds the least or the greatest of some values. ExtremeOfValues goes over its arguments and
 * ExtremeOfList over the items of a list, both keeping a choice so far that Wins lets a candidate
 * displace. A pair that cannot be compared ends the search with an error and a null result.
 */
#include "server/builtins/lists/extremes.h"

#include <optional>

#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/procs/runtime_errors.h"

namespace orvak::server {
namespace {

// Strict either way, so a tie keeps the choice, and so does a comparison with NaN.
bool IsBeyond(Extreme extreme, const auto& candidate, const auto& choice) {
    return extreme == Extreme::kMax ? candidate > choice : candidate < choice;
}

/// Whether the candidate displaces the choice. Nothing, after the error, when they cannot be compared.
std::optional<bool> Wins(Extreme extreme, Value candidate, Value choice) {
    if (choice.IsNull() && !candidate.IsNumber()) return extreme == Extreme::kMax;
    if (choice.IsString() && candidate.IsNull()) return extreme == Extreme::kMin;
    if (choice.IsString() && candidate.IsString())
        return IsBeyond(extreme, StringText(candidate.datum), StringText(choice.datum));
    if ((choice.IsNumber() || choice.IsNull()) && (candidate.IsNumber() || candidate.IsNull())) {
        return IsBeyond(extreme, ValueToFloat(candidate), ValueToFloat(choice));
    }
    RuntimeError(FormatBinaryOpText("type mismatch: cannot compare", choice, "to", candidate));
    return std::nullopt;
}

Value ExtremeOfItems(Extreme extreme, std::span<const Value> items) {
    Value choice = items.empty() ? kNullValue : items.front();
    for (size_t index = 1; index < items.size(); ++index) {
        const Value item = items[index];
        const std::optional<bool> wins = Wins(extreme, item, choice);
        if (!wins) return kNullValue;
        // Wins says no to 0 against null, since null counts as 0, so this case lets the number in:
        // null, 0 gives 0, just as 0, null does.
        if (*wins || (choice.IsNull() && item.IsNumber() && item.AsNumber() == 0)) choice = item;
    }
    return choice;
}

}  // namespace

Value ExtremeOfValues(Extreme extreme, std::span<const Value> values) {
    if (values.empty()) return kNullValue;
    Value choice = values.back();
    // Walking from the back with a strict comparison keeps the last of equal values.
    for (size_t index = values.size() - 1; index-- > 0;) {
        const std::optional<bool> wins = Wins(extreme, values[index], choice);
        if (!wins) return kNullValue;
        if (*wins) choice = values[index];
    }
    return choice;
}

OwnedValue ExtremeOfList(Extreme extreme, Value list) {
    if (const ListRecord* record = GetList(list)) return OwnedValue(ExtremeOfItems(extreme, record->Items()));
    return OwnedValue(ExtremeOfItems(extreme, ItemsOf(list)));
}

}  // namespace orvak::server
