#pragma once

#include <string>
#include <string_view>

#include "builder/database/map_pop_table.h"
#include "builder/names/generation.h"

// Constants as source text, which the map reader reads back to the same values.

namespace orvak::builder {

/// Empty for a value that source cannot spell.
std::string ConstValueToText(const Generation& compile, Value value);

/// The pop's type, then any edits as `{name = value; ...}`. `equals` is what stands between a name and its value.
std::string MapPopText(const Generation& compile, MapPopId pop, std::string_view equals = " = ");

/// The text between two of `quote`, with its codes and special characters escaped.
std::string QuoteText(std::string_view text, char quote);

}  // namespace orvak::builder
