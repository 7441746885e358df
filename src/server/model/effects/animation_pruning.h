#pragma once

#include "server/model/effects/animation_step.h"

namespace orvak::server {

/// Whether a group that has ended counts as done at once, or only after `kAnimationGraceTime`.
enum class Pruning : bool { kAfterGraceTime, kNow };

/// Whether the group that `head` begins has nothing more to show; if so it is folded into that one step. A group that a
/// later `animate` has interrupted is cut down to the cycle in which that happened.
bool IsAnimationDone(AnimationStep& head, Pruning pruning);

/// Drops the groups that are done. The chain must not be in the timeline.
void PruneAnimations(AnimationSlot& slot, Pruning pruning);

}  // namespace orvak::server
