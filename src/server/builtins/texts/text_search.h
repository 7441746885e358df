#pragma once

#include "server/builtins/texts/script_text.h"
#include "server/model/values/owned_value.h"

// Finding and replacing plain texts. A position of 0 means that nothing was found.

namespace orvak::server {

enum class LetterCase : bool { kIgnored, kMatters };

size_t FindText(const ScriptText& text, const ScriptText& needle, Positions positions, LetterCase letterCase);

/// The match begins no later than `positions.start` and no earlier than `positions.end`.
size_t FindLastText(const ScriptText& text, const ScriptText& needle, Positions positions, LetterCase letterCase);

/// A proc as the replacement is called with each match, and with `src` as its own. Where letter case is ignored, a
/// needle in lower case has the replacement take the case of what it replaces.
OwnedValue ReplaceText(const ScriptText& text, const ScriptText& needle, Value replacement, Positions positions,
                       LetterCase letterCase, Value src);

/// The length of the run of characters from `start` on that are in the set, or are not.
size_t SpanText(const ScriptText& text, const ScriptText& set, int32_t start);
size_t NonSpanText(const ScriptText& text, const ScriptText& set, int32_t start);

/// Worlds before positions could count from the end: nothing, after a runtime error, for those that they refuse.
std::optional<Positions> ReadOldPositions(Positions positions);

/// What a replacement proc gives for these arguments, as text.
std::string CallReplacementProc(Value proc, Value src, std::span<const Value> args);

}  // namespace orvak::server
