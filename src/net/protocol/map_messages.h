#pragma once

#include "net/protocol/cell_messages.h"
#include "net/protocol/image_messages.h"
#include "net/protocol/map_tick_records.h"
#include "net/protocol/movable_messages.h"
#include "net/protocol/panel_messages.h"
#include "net/protocol/particle_entries.h"

// Every message in which a world tells a client of its map, for a reader that takes them all.
