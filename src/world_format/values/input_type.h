#pragma once

#include <cstdint>

#include "utils/containers/flags.h"

namespace orvak {

/// What `as` names: the kinds of value that a verb argument, a prompt or a loop accepts.
enum class InputType : uint32_t {
    kMob = 0x1,
    kObj = 0x2,
    kText = 0x4,
    kNum = 0x8,
    kFile = 0x10,
    kTurf = 0x20,
    kKey = 0x40,
    kNull = 0x80,
    kArea = 0x100,
    kIcon = 0x200,
    kSound = 0x400,
    kMessage = 0x800,
    kAnything = 0x1000,
    kFromClient = 0x2000,  ///< The candidates are those of `usr.client`.
    kPassword = 0x8000,
    kCommandText = 0x10000,
    kColor = 0x20000,
    kList = 0x80000000,
};

using InputTypes = Flags<InputType>;

inline constexpr InputTypes kAtomInputTypes{InputType::kMob, InputType::kObj, InputType::kTurf, InputType::kArea};
inline constexpr InputTypes kFileInputTypes{InputType::kFile, InputType::kIcon, InputType::kSound};
inline constexpr InputTypes kTextInputTypes{InputType::kText,     InputType::kKey,         InputType::kMessage,
                                            InputType::kPassword, InputType::kCommandText, InputType::kColor};

}  // namespace orvak
