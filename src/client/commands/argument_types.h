#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/cid.h"
#include "world_format/values/input_type.h"

// What the command parser, its completion and the facade's questions share: an argument's type bits as the parser
// reads them, and how a typed word is taken.

namespace orvak::client::arg_types {

// Type bits of an argument.
inline constexpr uint32_t kMob = ToUnderlying(InputType::kMob);
inline constexpr uint32_t kObj = ToUnderlying(InputType::kObj);
inline constexpr uint32_t kText = ToUnderlying(InputType::kText);
inline constexpr uint32_t kNum = ToUnderlying(InputType::kNum);
inline constexpr uint32_t kFile = ToUnderlying(InputType::kFile);
inline constexpr uint32_t kTurf = ToUnderlying(InputType::kTurf);
inline constexpr uint32_t kKey = ToUnderlying(InputType::kKey);
inline constexpr uint32_t kOptional = ToUnderlying(InputType::kNull);
inline constexpr uint32_t kArea = ToUnderlying(InputType::kArea);
inline constexpr uint32_t kIcon = ToUnderlying(InputType::kIcon);
inline constexpr uint32_t kSound = ToUnderlying(InputType::kSound);
inline constexpr uint32_t kMessage = ToUnderlying(InputType::kMessage);
inline constexpr uint32_t kAnything = ToUnderlying(InputType::kAnything);
inline constexpr uint32_t kHiddenSeen = ToUnderlying(InputType::kFromClient);
inline constexpr uint32_t kPassword = ToUnderlying(InputType::kPassword);
inline constexpr uint32_t kCommand = ToUnderlying(InputType::kCommandText);
inline constexpr uint32_t kColor = ToUnderlying(InputType::kColor);
inline constexpr uint32_t kAtoms = kMob | kObj | kTurf | kArea;
inline constexpr uint32_t kFiles = kIcon | kSound | kFile;
inline constexpr uint32_t kFreeText = kText | kMessage | kPassword | kColor;

/// The first command word of the text, as written.
std::string_view WordAt(std::string_view text);
/// Whether every word of the text is ended, by white space or by its closing quote.
bool IsCompleteWord(std::string_view text);
/// Whether a file of that name may be the value of an argument of those file bits.
bool ArgTypeAcceptsFile(uint32_t mask, std::string_view name);
/// Drops from the paths, in place and keeping the order of the rest, every folder (a path that ends in "/"), every path
/// with no file name and every file that those file bits do not accept.
void FilterFilesByArgType(uint32_t mask, std::vector<std::string>& paths);
/// A value that only the world can give: the parser must ask it first.
bool IsPending(Cid cid);

}  // namespace orvak::client::arg_types
