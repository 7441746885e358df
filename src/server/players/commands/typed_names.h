#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/model/values/owned_value.h"
#include "world_format/values/input_type.h"

// Finding what a player means by a typed name. Asking a datum its name, or an argument its list, runs script code.

namespace orvak::server {

inline constexpr Value kWorldContents{ValueTag::kWorldContents, 0};

struct TypedName {
    std::string_view text;
    InputTypes types;
    Value usr;  ///< What is hidden from this mob is passed over.
};

struct NameMatchResult {
    OwnedValue value;             ///< Null when nothing matched.
    uint32_t remainingIndex = 0;  ///< What is then left of the 2 in "apple.2", for a search that goes on elsewhere.
};

/// The candidate that a typed name stands for. A name is taken by the rule that completion offers names by: from one
/// of its words on, each typed word spells a whole word and the last may be cut short, so whatever a player could
/// complete also names when typed part way. The best matches, and then the earliest, count first for "apple.2".
NameMatchResult MatchObjectByText(const TypedName& name, Value candidates);

/// The distinct names that the text could be completed to.
std::vector<std::string> CollectCompletionNames(const TypedName& name, Value candidates);

enum class NamePurpose : bool { kMatching, kCompleting };

/// The list of a verb's argument that is declared `in` one. `earlier` are the arguments before it.
OwnedValue CallArgumentProc(uint8_t procIndex, const TypedName& name, NamePurpose purpose, Value src,
                            std::span<const Value> earlier);

/// The var `expanding`.
bool IsCompletingName();

}  // namespace orvak::server
