#pragma once

#include <cstdint>

#include "server/interpreter/decoding/flow_translation.h"

namespace orvak::server {

/// The part of a proc's translation that calls procs, makes objects and returns.
class CallTranslation : protected FlowTranslation {
protected:
    using FlowTranslation::FlowTranslation;

    // Calls.
    void CallThroughReference();
    void CallGlobal();
    void CallReference();
    void CallParent();
    void New();
    void Return(Operand result);
};

}  // namespace orvak::server
