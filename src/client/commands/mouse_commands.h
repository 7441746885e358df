#pragma once

#include <cstdint>
#include <vector>

#include "api/mouse_params.h"
#include "client/commands/command_queue.h"
#include "client/commands/command_record.h"
#include "client/commands/command_tables.h"
#include "world_format/records/world_flags.h"

namespace orvak::client {

class ZalkClientCore;

/// The mouse procs that a world defines, from its session setup.
enum class MouseProc : uint16_t {
    kClick = 0x001,
    kDblClick = 0x002,
    kMouseUp = 0x004,
    kMouseDown = 0x008,
    kMouseDrop = 0x010,
    kMouseDrag = 0x020,
    kMouseOver = 0x040,
    kMouseMove = 0x080,
    kMouseWheel = 0x100,
};

/// The mouse procs that a world's flags say it defines, from its session setup.
uint16_t MouseProcsOf(bool hasClick, bool hasDblClick, WorldFlags flags, SecondWorldFlags secondFlags);

/// The marks of an object's appearance that ask for mouse events even where the world defines no proc.
enum class MouseMark : uint32_t {
    kOver = 1U << 11,
    kMotion = 1U << 19,
    kWheel = 1U << 20,
};

// The mouse events of the front end. Each builds the built-in verb's record and hands it to the executor, and answers
// whether it did; an event over nothing that can be named builds none.

bool GenMouseCommand(ZalkClientCore& client, BuiltinVerb verb, const MouseParams& mouse);
bool GenDragCommand(ZalkClientCore& client, BuiltinVerb verb, const MouseParams& source, const MouseParams& current);
bool GenWheelCommand(ZalkClientCore& client, const MouseParams& mouse);

bool IsMouseVerb(BuiltinVerb verb);
/// The executor's part: whether the world wants the event, and the command that tells it. False when nothing is sent.
bool FillMouseCommand(ZalkClientCore& client, BuiltinVerb verb, const CommandRecord& record, CommandHeader& header,
                      std::vector<CommandArg>& args, bool& exempt);

}  // namespace orvak::client
