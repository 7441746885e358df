#pragma once

#include <optional>
#include <string>

#include "api/map_icons.h"

namespace pravik {

/// The map of a display list built in text mode, as a terminal prints it: a line for each row of tiles from the top,
/// each tile the character of its cell, with no blank rows above or below and no blanks after. Empty for a list with no
/// tiles.
std::string TextMapOf(const orvak::client::MapIconList& list);

/// Which text maps a terminal prints: each that differs from the one printed last, from the first picture of a
/// session on in which the map stands whole.
///
/// Until the world first tells where the view stands, the view stands where a new session leaves it, and from there
/// it slides to its first place; the pictures of that slide are drawn shifted by the slide, so whole rows and columns
/// of the map lie outside them. A session's first picture is therefore the first one shifted by less than a
/// character cell, or, for a view that rests shifted, the first whose shift has stopped changing.
class TextMapPrinter {
public:
    /// The text to print for a list just built: empty when there is nothing new to show.
    std::string Next(const orvak::client::MapIconList& list);
    /// A session begins or ends: the next session's first picture waits again.
    void Restart();

private:
    std::string shown;
    bool started = false;  ///< A picture of this session has been printed.
    std::optional<orvak::PixelOffsets> lastShift;
};

}  // namespace pravik
