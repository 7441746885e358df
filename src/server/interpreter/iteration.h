#pragma once

#include <optional>
#include <span>

#include "server/procs/proc_frame.h"

// `for` loops over containers. A loop over a plain list reads its items in place for as long as nothing changes them
// (server/procs/list_walks.h), one over any other container walks a copy of its items, and one over the world reads
// its tables as they are at each step.

namespace orvak::server {

/// Makes the frame's innermost loop one of this kind, over what `sources` describe.
void BeginLoop(ProcFrame& frame, LoopKind kind, CodeWord filter, std::span<const Value> sources);

/// `BeginLoop` over a plain list, which the container in the frame's slot holds.
void BeginListLoop(ProcFrame& frame, CodeWord filter, const Value& container);

/// Sets the innermost loop aside, until `CloseLoops` goes back to it.
void OpenInnerLoop(ProcFrame& frame);

/// Whether a loop of this kind walks the items that it found at its start, and is over once they are.
inline bool WalksItems(LoopKind kind) {
    return kind != LoopKind::kWorldAtoms && kind != LoopKind::kWorldByType && kind != LoopKind::kNumbers;
}

/// Nothing at the end. Adds no reference.
std::optional<Value> NextLoopItem(ProcFrame& frame);

}  // namespace orvak::server
