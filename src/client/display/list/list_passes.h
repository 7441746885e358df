#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "api/map_icons.h"
#include "icons/color/color_matrix.h"

// The passes that a freshly populated display list goes through before and after its sort: the groups that are drawn
// as one, the boxes of the entries, what lies outside the view, and the planes that gather their entries under their
// plane master. They serve the map's lists and the pictures that are drawn from private lists alike.

namespace orvak::client {

/// Turns the physical boxes of the map's entries by the view direction.
void RotateEntryBounds(MapIconList& list);

/// Folds each KEEP_TOGETHER group into its master, whose children then lie behind the top-level entries, and sets
/// every entry's box. `scratch` is room to move children through.
void SetBounds(MapIconList& list, std::vector<MapIcon>& scratch);

/// Sets the boxes of the entries `first` .. `first + count - 1` that have none yet, children first.
void SetIconBounds(MapIconList& list, uint32_t first, uint32_t count);
/// The same for all the top-level entries.
inline void SetIconBounds(MapIconList& list) {
    SetIconBounds(list, 0, list.count);
}

/// Removes the entries whose boxes lie wholly outside the list's image, keeping an overlay while the icon that it
/// belongs to stays, and a render target while any entry shows it.
void PurgeOutOfView(MapIconList& list);

/// Tints every entry that allows it by the client's own colour (kNoColor for none) or colour matrix (null for none):
/// colours multiply, and an entry with a matrix or under a client matrix gets the list's copy of the product.
void ApplyClientColor(MapIconList& list, uint32_t color, const ColorMatrix* matrix);

/// Gathers the entries that follow each plane master in its plane as its children.
void GroupPlanes(MapIconList& list, std::vector<MapIcon>& scratch);

/// Gives every entry the index of the group or plane that holds it; -1 at the top.
void SetParents(MapIconList& list);

/// Finds again, by name, the entries that provide render targets and those that show them.
void FillTargets(MapIconList& list);
/// The entry that provides the render target; null when none does.
MapIcon* GetTarget(MapIconList& list, std::string_view name);

}  // namespace orvak::client
