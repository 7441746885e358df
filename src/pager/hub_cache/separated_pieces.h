#pragma once

#include <string_view>
#include <vector>

#include "utils/strings/text_functions.h"

namespace orvak::pager {

/// The pieces of a text between runs of separators, in order; none is empty. The views point into the text.
template <typename IsSeparator>
std::vector<std::string_view> PiecesBetween(std::string_view text, IsSeparator isSeparator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        ConsumeWhile(text, isSeparator);
        const std::string_view piece = ConsumeWhile(text, [&](char c) { return !isSeparator(c); });
        if (!piece.empty()) pieces.push_back(piece);
    }
    return pieces;
}

/// The same, where each of the bytes of `separators` separates.
inline std::vector<std::string_view> PiecesBetweenAny(std::string_view text, std::string_view separators) {
    return PiecesBetween(text, [separators](char c) { return separators.find(c) != std::string_view::npos; });
}

}  // namespace orvak::pager
