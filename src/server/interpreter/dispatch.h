#pragma once

#include <cstdint>

#include "server/interpreter/step.h"

namespace orvak::server {

/// What the dispatch loop may do unattended. Set whenever C++ enters the interpreter.
struct DispatchLimits {
    uint32_t loopBudget = 0;  ///< What the frames that it makes start with.
};

[[gnu::visibility("hidden")]] extern DispatchLimits dispatchLimits;

/// Runs steps from the position of the running frame, into and out of the procs that it calls, until the frame that is
/// running by then has an interrupt or throws.
void RunSteps();

/// Puts the result of the frame's pending step in its place, and gives the step to go on with.
const Step* CompleteStep(ProcFrame& frame);

}  // namespace orvak::server
