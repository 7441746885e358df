#pragma once

#include <memory>

#include "server/interpreter/step.h"
#include "world_format/proc_record.h"

namespace orvak::server {

/// Verifies a proc's code and translates it into steps. Code that fails the verifier gives a proc that raises the
/// bad-instruction error as soon as it runs.
std::unique_ptr<DecodedProc> DecodeProc(ProcId id, const ProcRecord& record);

}  // namespace orvak::server
