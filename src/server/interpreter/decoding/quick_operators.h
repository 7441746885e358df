#pragma once

#include "server/interpreter/step.h"

namespace orvak::server {

/// How the dispatch loop carries out an instruction of one or two operands by itself, for the common kinds of them. For
/// those it must agree with the instruction's handler.
struct QuickOperator {
    Opcode opcode;
    StepKind kind;
    NumberFunction compute = nullptr;  ///< For `kCompute`.
    bool swapsOperands = false;
};

/// Null when there is no quick way.
const QuickOperator* FindQuickOperator(Opcode opcode);

}  // namespace orvak::server
