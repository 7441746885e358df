#pragma once

#include <cstdint>
#include <string>

#include "api/mouse_params.h"
#include "client/display/expansion/atom_expansion.h"
#include "client/display/expansion/icon_frames.h"

// What the front end and the list builder ask of one object's own icon: the frame and size that it shows, its icon
// state, and the icons of its mouse pointers.

namespace orvak::client {

/// The frame and size of the object's own icon as it shows now; none, the world's icon size and pending for an object
/// that is not there. Mobs, objs, turfs, areas and bare appearances.
FrameResult GetCidIconSize(ExpansionScope& scope, Cid cid);
/// The icon state that the object's own icon shows; empty when none.
std::string GetCidIconState(ExpansionScope& scope, Cid cid);

/// Which of an appearance's mouse pointers.
using PointerMode = PointerModeEnum;
/// The pointer of an appearance: its kind, and for kinds 1 and 2 the icon that its pointer appearance draws in the
/// appearance's own icon. False when neither the appearance nor its fallback is there.
bool ResolveCidPointer(ExpansionScope& scope, uint32_t appearance, uint32_t fallback, PointerMode which, uint32_t& kind,
                       uint32_t& icon);

}  // namespace orvak::client
