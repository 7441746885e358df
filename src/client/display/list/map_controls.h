#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/map_icons.h"
#include "utils/strings/unicode/ascii.h"

// The map controls of the interface besides the main map, which screen objects name in their screen_loc: each has a
// box of cells that its screen objects fill and a display list of its own.

namespace orvak::client {

/// The two lists of one map control: the one handed to the front end, and the one before it, against which a new
/// build is compared.
struct MapListPair {
    AuxMapIconInfo working;
    MapIconListEx previous;
    /// The world's change count when the working list was last built.
    uint32_t builtAt = 0;
    bool built = false;
    bool textMode = false;  ///< The working list shows characters.
};

/// A secondary map control: its id and its box, in cells with y growing upward.
struct MapControl {
    std::string id;
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    /// Made when the control is first built.
    std::unique_ptr<MapListPair> lists;
};

/// The secondary map controls, the newest first. Ids are compared without regard to case; a control is found by its
/// id at once, however many there are. Client thread only.
class MapControls {
public:
    /// Null for an empty id or one that no control has; of two whose ids differ only in case, the newer.
    MapControl* Find(std::string_view id) const;
    /// A new control at the front, with the box of an empty one.
    MapControl& Add(std::string_view id);
    void Remove(std::string_view id);
    void Clear();
    const std::vector<std::unique_ptr<MapControl>>& All() const { return controls; }
    /// Counts each change of the controls or of their boxes that those who report the boxes have still to see: a
    /// count that has not moved since the last report leaves nothing new to tell.
    uint64_t Changes() const { return changes; }
    void BoxesChanged() { ++changes; }

private:
    std::vector<std::unique_ptr<MapControl>> controls;
    std::unordered_map<std::string, MapControl*, NoCaseHash, NoCaseEqual> byId;
    uint64_t changes = 0;
};

}  // namespace orvak::client
