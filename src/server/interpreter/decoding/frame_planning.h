#pragma once

#include "server/interpreter/decoding/verifier.h"
#include "server/interpreter/step.h"
#include "world_format/code/proc_record.h"

namespace orvak::server {

/// Takes the proc's code, settings, locals and parameters from its record.
void DescribeProc(DecodedProc& proc, ProcId id, const ProcRecord& record);

CodeLimits LimitsOf(const DecodedProc& proc);

/// Chooses the constants that lie in the proc's frames, and where each group of slots begins.
void PlanFrame(DecodedProc& proc, const VerifiedCode& code);

/// The number that PushInt's operand stands for.
constexpr Value SmallNumber(CodeWord word) {
    return MakeNumberValue(static_cast<uint16_t>(word));
}

}  // namespace orvak::server
