#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "utils/containers/cid.h"

namespace orvak {

/// Which of an object's mouse pointers: shown while over it, while dragging it, and while dropping on it.
enum class PointerModeEnum : uint8_t { kOver = 0, kDrag = 1, kDrop = 2 };

/// What a mouse pointer is, as the world sets it: one of the front end's own pointers, or an icon. With `kActive` the
/// icon is the object's own, with `kIcon` that of an appearance drawn in it.
enum class PointerEnum : uint32_t {
    kInactive = 0,
    kActive = 1,
    kIcon = 2,
    kDrag = 3,
    kDrop = 4,
    kArrow = 5,
    kCrosshairs = 6,
    kHand = 7,
};

/// One mouse event, as the front end reports it: where it happened and with which buttons and keys held.
struct MouseParams {
    static constexpr int16_t kUnknown = -32768;

    /// Buttons and keys, one bit each.
    enum Flag : uint8_t {
        kLeft = 0x01,
        kRight = 0x02,
        kMiddle = 0x04,
        kCtrl = 0x08,
        kShift = 0x10,
        kAlt = 0x20,
        kLink = 0x40,
    };
    static constexpr uint8_t kButtons = kLeft | kRight | kMiddle;

    Cid object;
    Cid locationObject;      ///< Where the object is, for the source of a drag.
    uint8_t buttons = 0;     ///< Held.
    uint8_t button = 0;      ///< Of this event.
    uint8_t dragButton = 0;  ///< That drags.
    std::string control;
    std::string locationText;  ///< A stat panel's name, or the map control before the screen position.
    int16_t tileX = kUnknown, tileY = kUnknown;
    int16_t iconX = kUnknown, iconY = kUnknown;
    int16_t visibleX = kUnknown, visibleY = kUnknown;
    int16_t screenTileX = kUnknown, screenTileY = kUnknown;
    int16_t screenPixelX = 0, screenPixelY = 0;
    int16_t wheelX = 0, wheelY = 0;
    std::string extraName;
    std::string extraValue;

    /// The name of the lowest flag that is set; empty for none.
    static std::string_view FlagToName(uint8_t flags);
    /// The event's parameters as the world's mouse procs receive them. `worldVersion` decides the form of the
    /// buttons; `source` is the start of a drag.
    std::string ParamString(uint32_t worldVersion, const MouseParams* source = nullptr) const;
};

}  // namespace orvak
