#pragma once

#include <cstdint>

#include "utils/containers/flags.h"

namespace orvak {

/// The first flags word of a world: its settings, and the features that the compiler saw it use.
enum class WorldFlag : uint32_t {
    kUsesCpu = 0x1,
    kNoLoopChecks = 0x2,
    kUsesClick = 0x4,
    kUsesDblClick = 0x8,
    kNoBanner = 0x10,
    kSleepOffline = 0x20,
    kNoIcons = 0x40,
    kMacroMode = 0x80,
    kDefaultLazyEye = 0x100,
    kDefaultView = 0x200,
    kNoVerbPanel = 0x400,
    kNoPreloadRsc = 0x800,
    kPreloadAllRsc = 0x1000,
    kInvisible = 0x2000,
    kUsesCommand = 0x4000,
    kNoAuthenticate = 0x8000,
    kProfiling = 0x10000,  ///< Set by the server, never by the compiler.
    kDebug = 0x20000,
    kPrivate = 0x80000,  ///< Set by the server.
    kNoMap = 0x100000,
    kUsesMouseUp = 0x200000,
    kUsesMouseDown = 0x400000,
    kUsesMouseDrop = 0x800000,
    kUsesMouseDrag = 0x1000000,
    kUsesMouseEntered = 0x2000000,  ///< Or `MouseExited`, or `MouseMove`.
    kEyePerspective = 0x8000000,
    kNoPopupMenus = 0x10000000,
    kUsesExternalLibraries = 0x20000000,
    kLargeIds = 0x40000000,
    kHasSecondFlags = 0x80000000,
};

using WorldFlags = Flags<WorldFlag>;

/// What a compile starts from.
inline constexpr WorldFlags kInitialWorldFlags{WorldFlag::kNoIcons, WorldFlag::kDefaultLazyEye,
                                               WorldFlag::kDefaultView};

enum class SecondWorldFlag : uint32_t {
    kUsesMouseMove = 0x1,
    kUsesMouseWheel = 0x2,
    kTileMovement = 0x4,
    kPixelMovement = 0x8,
};

using SecondWorldFlags = Flags<SecondWorldFlag>;

/// `world.movement_mode`, which the two movement flags hold as a number.
enum class MovementMode : uint8_t { kLegacy = 0, kTile = 1, kPixel = 2 };

inline constexpr SecondWorldFlags kMovementModeFlags{SecondWorldFlag::kTileMovement, SecondWorldFlag::kPixelMovement};
inline constexpr int kMovementModeShift = 2;

constexpr MovementMode GetMovementMode(SecondWorldFlags flags) {
    return static_cast<MovementMode>((flags & kMovementModeFlags).Bits() >> kMovementModeShift);
}

constexpr void SetMovementMode(SecondWorldFlags& flags, MovementMode mode) {
    const auto modeFlags = SecondWorldFlags::FromBits(uint32_t{ToUnderlying(mode)} << kMovementModeShift);
    flags = flags.Without(kMovementModeFlags) | (modeFlags & kMovementModeFlags);
}

}  // namespace orvak
