#pragma once

#include <optional>
#include <vector>

#include "server/model/world/turf_map.h"
#include "world_format/values/input_type.h"
#include "world_format/values/value.h"

// What is in sight of, in range of, or inside something. Each query appends to `found` and adds no references. An empty
// mask lets every kind of atom through. World thread only: the queries of sight share the one view of the map, so none
// may run inside another.

namespace orvak::server {

/// In tiles.
struct ViewSize {
    int width = 0;
    int height = 0;
};

/// A distance, or a text such as "15x11". Anything else is a runtime error.
std::optional<ViewSize> ViewSizeFromValue(Value size);

/// Without a size it takes the default view.
using ViewCollector = void(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found);

// Those with an O leave the center out.
ViewCollector CollectView;
ViewCollector CollectOView;
ViewCollector CollectRange;
ViewCollector CollectORange;
ViewCollector CollectViewers;
ViewCollector CollectOViewers;
ViewCollector CollectHearers;
ViewCollector CollectOHearers;

/// Of an atom or its `contents` list.
void CollectContents(Value container, InputTypes mask, std::vector<Value>& found);

/// What a box of turfs makes of the part of it that lies off the map.
enum class BlockPadding : bool {
    kClipToMap,   ///< Leaves it out.
    kNullOffMap,  ///< Gives a null for each place there, so that the box comes out whole.
};

/// The turfs of the box between two corners, x changing fastest, then y, then z. A padded box of more places than a
/// list can hold adds nothing, and says "Out of memory!" in the server log.
void BlockTurfs(TurfPoint first, TurfPoint second, std::vector<Value>& found,
                BlockPadding padding = BlockPadding::kClipToMap);

}  // namespace orvak::server
