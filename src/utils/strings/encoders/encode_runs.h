#pragma once

#include <string_view>

#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak {

/// The loop of the encoders: copies each run of bytes that pass `isPlain` at once, and between the runs calls
/// `encodeNext` with the rest of the source, from which it takes at least one byte.
template <typename IsPlain, typename EncodeNext>
StringEditor& EncodeRuns(StringEditor& out, std::string_view source, IsPlain isPlain, EncodeNext encodeNext) {
    while (true) {
        out.Add(ConsumeWhile(source, isPlain));
        if (source.empty()) return out;
        encodeNext(source);
    }
}

/// Takes the first byte off a text that is not empty.
constexpr char ConsumeByte(std::string_view& text) {
    const char byte = text.front();
    text.remove_prefix(1);
    return byte;
}

/// The same loop for an encoding that goes byte by byte: `escapeOf` gives a byte's replacement, or null to keep it.
template <typename EscapeOf>
StringEditor& EncodeBytes(StringEditor& out, std::string_view source, EscapeOf escapeOf) {
    return EncodeRuns(
        out, source, [&](char c) { return escapeOf(c) == nullptr; },
        [&](std::string_view& rest) { out.Add(escapeOf(ConsumeByte(rest))); });
}

}  // namespace orvak
