#pragma once

#include <string_view>

namespace orvak::pager {

/// Whether a caller's sort text may follow " ORDER BY " in a listing of hub entries. Only a sort list is accepted:
/// terms separated by commas, each an expression with an optional COLLATE and a name of letters, and ASC or DESC. An
/// expression joins operands with + - * /; an operand is a number, a column of the hub or live table (bare or after
/// "hub." or "live."), an expression in parentheses, or a call of relevance, matchcount, log or matchinfo whose
/// arguments are expressions, hub_text, or a quoted run of letters. Words are read without regard to case.
bool IsAcceptedSortOrder(std::string_view order);

}  // namespace orvak::pager
