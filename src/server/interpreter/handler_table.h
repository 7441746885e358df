#pragma once

#include "server/interpreter/step.h"

namespace orvak::server {

/// The function that carries out an opcode. For one that no family has, it raises a runtime error that says so.
InstructionHandler HandlerOf(Opcode opcode);

/// Whether a family has the opcode, or the translator makes it into steps that need none.
bool IsOpcodeBuilt(Opcode opcode);

}  // namespace orvak::server
