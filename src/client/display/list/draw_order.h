#pragma once

#include <span>
#include <vector>

#include "api/map_icons.h"

// The order in which the front end draws a list's entries, first to last. A top-down map has one total order; an
// isometric or side map sorts coarsely by the same keys and then separates the entries of each plane by their pixel
// boxes, ordering the entries whose boxes overlap by which of each pair stands in front.

namespace orvak::client {

/// Negative when `a` is drawn before `b`, positive after; never 0 for two entries of one list. A NaN layer is drawn
/// after every number, so that the order stays total.
int CompareDrawOrder(const MapIcon& a, const MapIcon& b);
int CompareIsoDrawOrder(const MapIcon& a, const MapIcon& b);
int CompareSideDrawOrder(const MapIcon& a, const MapIcon& b);
int CompareTextDrawOrder(const MapIcon& a, const MapIcon& b);

/// Which of two overlapping entries of an isometric (or side) map is drawn first: negative, positive, or 0 when the
/// two do not touch or nothing tells.
int CompareIsoOverlap(const MapIcon& a, const MapIcon& b);
int CompareSideOverlap(const MapIcon& a, const MapIcon& b);

/// Puts the first `count` entries of the list in their drawing order and may lower `count`: repeated plane masters
/// of one object go, and on isometric and side maps so do the tiles that the player does not see. `scratch` is room
/// to move entries through, best kept from one call to the next.
void SortMapIcons(MapIconList& list, std::vector<MapIcon>& scratch);

/// Sorts the entries by the comparator, moving each record once.
void SortEntries(std::span<MapIcon> entries, int (*compare)(const MapIcon&, const MapIcon&),
                 std::vector<MapIcon>& scratch);

/// Orders one cluster of more than two entries whose boxes overlap: each pair that the comparator orders is kept in
/// that order where the pairs allow it, and cycles are broken at a bridge where there is one.
void OrderOverlapping(std::span<MapIcon> cluster, int (*compare)(const MapIcon&, const MapIcon&),
                      std::vector<MapIcon>& scratch);

}  // namespace orvak::client
