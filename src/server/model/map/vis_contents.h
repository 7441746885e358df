#pragma once

#include <span>

#include "server/model/world/world.h"

// `vis_contents` and `vis_locs`, the two sides of one link. Every atom here may also be given as one of its special
// lists.

namespace orvak::server {

/// Of a turf, obj, mob or image that shows or is shown; else null.
VisualSlot* GetVisualSlot(Value atom);

/// They last until a link changes.
std::span<const Value> GetVisContents(Value atom);
std::span<const Value> GetVisLocs(Value atom);

/// Whether its `vis_flags` keep it out of whatever lists it or its turf.
bool HidesFromVisContents(Value atom);

/// False when the link exists, would close a cycle, or one of the two cannot have such links.
bool AddVisContent(Value holder, Value shown);
bool RemoveVisContent(Value holder, Value shown);

// `others` is one atom or a list of them. A removal says whether it removed any.
void AddVisContents(Value holder, Value others);
void AddVisLocs(Value shown, Value others);
bool RemoveVisContents(Value holder, Value others);
bool RemoveVisLocs(Value shown, Value others);

void ClearVisContents(Value holder);
void ClearVisLocs(Value shown);

/// Whether `shown` is drawn as part of `holder`, directly or through others.
bool VisContentsReaches(Value holder, Value shown);

/// The lowest x and the lowest y among the turfs of the list.
TurfPoint GetListLowestTurfXY(std::span<const Value> atoms);

}  // namespace orvak::server
