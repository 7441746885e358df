#pragma once

#include <optional>
#include <string_view>

#include "icons/model/icon.h"

namespace orvak {

/// A part of an icon. What is negative, or not given, stands for all.
struct IconSelection {
    std::optional<std::string_view> state;
    int dir = -1;     ///< An index of `kIconDirections`.
    int frame = -1;   ///< From 0.
    int moving = -1;  ///< 0 for the states that are not for movement.

    bool IsEverything() const { return !state && dir < 0 && frame < 0 && moving < 0; }
};

/// Reduces the icon to the selection. A selected name, and the movement flag if that was selected by, are dropped.
/// False, with nothing changed, when everything is selected or no state has the name.
bool extractIcon(QXIcon& icon, const IconSelection& selection);

/// Copies the first state of `other` to the place, which is made if need be; no name is the empty one, and only a
/// `moving` of 0 is not moving. The icon is first scaled to the other's size. A `delay` other than 0 is given to the
/// copies, and if negative makes the state rewind. False when nothing has changed, as for a frame far beyond the last.
bool insertIcon(QXIcon& icon, const QXIcon& other, const IconSelection& place, float delay);

}  // namespace orvak
