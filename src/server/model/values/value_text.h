#pragma once

#include <span>
#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"

// Values as text. Naming an object runs its `operator""`, if it has one.

namespace orvak::server {

/// Appends a compiled text, with its text macros expanded and the arguments in their places.
void AppendFormattedText(std::string& out, std::string_view compiledText, std::span<const Value> args);
std::string FormatTextWithValues(std::string_view compiledText, std::span<const Value> args);

/// As "[value]" gives it.
std::string FormatOneValue(Value value);

/// As `FormatOneValue`, but a string is left exactly as it is. The id has no reference.
StringId ValueDisplayStringId(Value value);
std::string ValueDisplayText(Value value);

/// What "\ref" gives.
std::string ValueRefText(Value value);

/// The value's name, with no article: a string itself, an atom's `name`, a type's path. `kNoId` for null, numbers and
/// whatever else has none. The id has no reference.
StringId ValueToStringId(Value value);

/// That name as a string with a reference, or null.
OwnedValue NameOfValue(Value value);

/// The text of that name, or nothing.
std::string ValueNameText(Value value);

/// "&thing.name", "&count".
std::string PointerText(uint32_t pointer);

/// Neuter for anything but an atom or a client.
Gender GetValueGender(Value value);

}  // namespace orvak::server
