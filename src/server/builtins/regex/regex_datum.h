#pragma once

#include <span>

#include "server/builtins/texts/text_pieces.h"

// The type `/regex`. A datum keeps its compiled pattern in `_binobj`, and what it last found in its other vars. One
// without a pattern finds nothing.

namespace orvak::server {

bool IsRegexDatum(Value value);

/// `regex()`: makes, fills or copies a datum, or with a last argument of 1 or 2 quotes a text for a pattern or for a
/// replacement.
OwnedValue RegexBuiltin(std::span<const Value> args);

/// A global pattern that is given the same text again goes on from `next`.
size_t RegexFind(Value regex, const ScriptText& text, Positions positions);

/// The replacement is a template with "$1" and the like, or a proc that is called with the match and its groups.
OwnedValue RegexReplace(Value regex, const ScriptText& text, Value replacement, Positions positions);

/// The groups of each match are always among the pieces.
OwnedValue SplitTextRegex(Value regex, const ScriptText& text, Positions positions, Delimiters delimiters);

}  // namespace orvak::server
