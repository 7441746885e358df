#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "client/commands/argument_types.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/verb_sources.h"
#include "utils/containers/cid.h"
#include "world_format/code/proc_record.h"

// What the parts of the command parser agree on about words, sources and argument types.

namespace orvak::client::parse_words {

using namespace arg_types;

inline constexpr auto kSourceAnyAtom = static_cast<uint8_t>(SourceKind::kUsrClient);
inline constexpr auto kSourceWorld = static_cast<uint8_t>(SourceKind::kWorld);
inline constexpr auto kSourceList = static_cast<uint8_t>(SourceKind::kList);

inline constexpr uint32_t kSingleQuote = '\'';
inline constexpr uint32_t kDoubleQuote = '"';

bool IsAtom(Cid cid);
/// The kinds that the parser makes for itself, which name nothing of the world.
bool IsParserKind(Cid cid);
/// A decimal number that the word spells and that ends at a space or at the end of the text.
std::optional<float> ParseNumberWord(std::string_view word);
/// The text of a word without its opening quote, and without its closing one when it has one.
std::string_view QuotedSpan(std::string_view word, char quote);
bool IsFreeTextOnly(uint32_t mask);
bool IsFileOnly(uint32_t mask);
uint32_t ArgumentMask(const std::vector<ArgumentEntry>& entries, size_t index);

}  // namespace orvak::client::parse_words
