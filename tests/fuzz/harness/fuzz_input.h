#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "utils/bytes/byte_reader.h"

// What every fuzz target shares: the input as bytes or text, split where a target needs several parts, and a folder
// of its own for what must be a file.

namespace orvak::fuzz {

inline ByteView Bytes(const uint8_t* data, size_t size) {
    return {data, size};
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return AsText(Bytes(data, size));
}

/// Takes the text up to the first zero byte, or all of it, off the front.
std::string_view TakePart(std::string_view& input);

/// A folder for this process, made on first use and removed when it ends.
const std::string& ScratchFolder();

/// Empties the scratch folder. A target whose reader leaves files there (backups, exports, a compiled world) calls it
/// first, so that what one input left cannot change how the next is read, nor pile up over a run.
void ClearScratchFolder();

/// Replaces the file of that name in the scratch folder, and returns its path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);

/// Calls `visit` with the type of the tuple `Types` that `choice` picks, modulo their count, as `visit.template
/// operator()<Type>()`: how a target that reads many kinds of message lets the input say which.
template <typename Types, typename Visit>
void VisitChosenType(size_t choice, Visit&& visit) {
    constexpr size_t kCount = std::tuple_size_v<Types>;
    [&]<size_t... kIndexes>(std::index_sequence<kIndexes...>) {
        ((choice % kCount == kIndexes ? visit.template operator()<std::tuple_element_t<kIndexes, Types>>() : void()),
         ...);
    }
    (std::make_index_sequence<kCount>());
}

}  // namespace orvak::fuzz
