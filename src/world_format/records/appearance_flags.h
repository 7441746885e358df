#pragma once

#include <bit>
#include <cstdint>

#include "utils/containers/flags.h"
#include "utils/game_text/grammar.h"

namespace orvak {

/// The flag word of a type and of an appearance. The enumerators named `...Field` are small numbers: reach them through
/// the functions below.
enum class AppearanceFlag : uint64_t {
    kOpaque = 0x1,
    kDense = 0x2,
    kVisible = 0x4,
    kLuminosityField = 0x38,
    kGenderField = 0xC0,
    kMouseDropZone = 0x100,
    kDirWasSet = 0x200,
    kNoAnimateMovement = 0x400,
    kHasMouseHandlers = 0x800,
    kMouseOpacityField = 0x3000,
    kAnimateMovementField = 0xC000,
    kOldMapUnderlay = 0x10000,
    kKeepsDirAsOverlay = 0x20000,
    kOverride = 0x40000,
    kHasMouseMove = 0x80000,
    kHasMouseWheel = 0x100000,
    kScriptFlagsField = 0x1FFE00000,  ///< The var `appearance_flags`.
};

using AppearanceFlags = Flags<AppearanceFlag>;

constexpr uint32_t GetField(AppearanceFlags flags, AppearanceFlag field) {
    return static_cast<uint32_t>((flags & field).Bits() >> std::countr_zero(ToUnderlying(field)));
}

/// Keeps as many low bits of `number` as the field has.
constexpr void SetField(AppearanceFlags& flags, AppearanceFlag field, uint32_t number) {
    const auto shifted = AppearanceFlags::FromBits(uint64_t{number} << std::countr_zero(ToUnderlying(field)));
    flags = flags.Without(field) | (shifted & field);
}

constexpr Gender GetGender(AppearanceFlags flags) {
    return static_cast<Gender>(GetField(flags, AppearanceFlag::kGenderField));
}

constexpr void SetGender(AppearanceFlags& flags, Gender gender) {
    SetField(flags, AppearanceFlag::kGenderField, ToUnderlying(gender));
}

// `mouse_opacity` and `animate_movement` default to 1, so they are stored less one, modulo 4.

constexpr uint32_t GetMouseOpacity(AppearanceFlags flags) {
    return (GetField(flags, AppearanceFlag::kMouseOpacityField) + 1) % 4;
}

constexpr void SetMouseOpacity(AppearanceFlags& flags, uint32_t opacity) {
    SetField(flags, AppearanceFlag::kMouseOpacityField, opacity - 1);
}

constexpr uint32_t GetAnimateMovement(AppearanceFlags flags) {
    return (GetField(flags, AppearanceFlag::kAnimateMovementField) + 1) % 4;
}

constexpr void SetAnimateMovement(AppearanceFlags& flags, uint32_t mode) {
    flags.Set(AppearanceFlag::kNoAnimateMovement, mode == 0);
    SetField(flags, AppearanceFlag::kAnimateMovementField, mode - 1);
}

}  // namespace orvak
