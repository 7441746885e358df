#pragma once

#include "server/model/world/animation_record.h"

namespace orvak::server {

class ValueVisitor;

/// How long a finished animation is kept for clients that lag behind, in tenths of a second.
inline constexpr float kAnimationGraceTime = 3.5f;

/// Where an atom, image or client keeps its steps. Null for other values, and for a turf with nothing on it unless
/// asked to make room.
AnimationSlot* GetAtomAnimationSlot(Value atom, bool create = false);

/// The first step, or null.
AnimationStep* GetAtomAnimation(Value atom);

/// Empties the slot: takes its steps out of the timeline, releases their appearances and frees them.
void ReleaseAnimationChain(AnimationSlot& slot);

/// The same for the slot's first step alone, whose successor takes its place.
void RemoveAnimationStep(AnimationSlot& slot);

/// When the last of the steps that still count ends, or `kNever`.
float TimelineKey(const AnimationStep& first);

/// An endless animation is not entered.
void TimelineInsert(AnimationStep& first);
void TimelineRemove(AnimationStep& first);

/// Hands over copies of the steps' appearances.
void VisitAnimationSteps(const AnimationStep* first, ValueVisitor& visitor);

/// For a turf that has a new id.
void RetargetAnimation(AnimationStep* first, Value target);

}  // namespace orvak::server
