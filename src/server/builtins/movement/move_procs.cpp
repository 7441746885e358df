/*
 * Supplies the calls by which a move asks and tells, and the default answers to them.
 * `DefaultEnter` and `DefaultExit` ask the turf and then the movables for which it answers, while
 * density and mob groups are judged in `DefaultCross`. The world's version and movement mode
 * decide who is asked. Script code may run during an ask, so values needed afterwards are rooted
 * or held.
 */
#include "server/builtins/movement/move_procs.h"

#include <algorithm>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/map/passability.h"
#include "server/model/values/script_calls.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

constexpr uint32_t kCrossedLocationsVersion = 512;

bool IsDense(Value atom) {
    const Appearance* look = GetValueAppearance(atom);
    return look && look->flags.Has(AppearanceFlag::kDense);
}

bool IsInGroupOf(const Mob& owner, const Mob& member) {
    // Membership is one-sided: it is the owner's list that counts, not the member's.
    return std::ranges::find(owner.group, member.Id()) != owner.group.end();
}

const Mob* MobOf(Value value) {
    return GetMob(IdIfType(value, ValueTag::kMob));
}

/// Asks the turf, where that is the custom, and then those on it for whom it answers.
bool AskTurfAndContents(Value usr, StringId proc, Value turf, Value mover) {
    const RootedValue caller(usr), place(turf), subject(mover);
    if (LocationsAreCrossed() && !AskLeave(usr, proc, turf, {mover})) return false;

    // The contents are copied before anyone is asked, because a called proc may move or delete
    // what is on the turf. The copy is rooted for the same reason.
    ValueArray contents;
    ForEachInContents(GetContentsHeads(place.Get()), [&](const Movable& content) {
        if (content.self != subject.Get() && TurfAnswersFor(content)) contents.Push(content.self);
    });
    const RootedSpan root(contents);
    return std::ranges::all_of(root.Values(),
                               [&](Value content) { return AskLeave(caller.Get(), proc, content, {subject.Get()}); });
}

bool PlaceMob(const Mob& mob, Value location) {
    return TurfPassableFor(location, mob) && SetAtomLoc(mob.self, location);
}

}  // namespace

bool AskLeave(Value usr, StringId proc, Value target, std::initializer_list<Value> args) {
    if (ValueIsFalse(target)) return true;
    return ValueIsTrue(OwnedValue::Adopt(CallProcByName(usr, kServerQuery, proc, target, args)).Get());
}

void GiveNotice(Value usr, StringId proc, Value target, std::initializer_list<Value> args) {
    if (ValueIsTrue(target)) CallProcByName(usr, kServerCall, proc, target, args);
}

bool DefaultEnter(Value usr, Value turf, Value mover) {
    // Older worlds do not call `Cross` of the turf, so its density is checked here. Newer ones
    // reach the same check through that proc, unless it is overridden.
    if (!LocationsAreCrossed() && !DefaultCross(turf, mover)) return false;
    return AskTurfAndContents(usr, FixedName::kCross, turf, mover);
}

bool DefaultExit(Value usr, Value turf, Value mover) {
    return AskTurfAndContents(usr, FixedName::kUncross, turf, mover);
}

bool DefaultCross(Value atom, Value mover) {
    // Only two different dense atoms can be in each other's way.
    if (!IsAtomTag(mover.tag) || mover == atom || !IsDense(atom) || !IsDense(mover)) return true;
    const Mob* crossed = MobOf(atom);
    const Mob* crossing = MobOf(mover);
    // Group membership lets one mob through another, but not when the turf answers for both. A
    // dense obj or turf blocks regardless of groups.
    if (!crossed || !crossing || (TurfAnswersFor(*crossed) && TurfAnswersFor(*crossing))) return false;
    return IsInGroupOf(*crossed, *crossing);
}

bool TrySwapWithMob(Value bumper, Value obstacle) {
    const Mob* first = MobOf(bumper);
    const Mob* second = MobOf(obstacle);
    if (!first || !second || !IsInGroupOf(*second, *first)) return false;
    if (UsesPixelMovement(*first) && UsesPixelMovement(*second)) return false;
    // To put a mob into an area would run script code.
    if (first->loc.Is(ValueTag::kArea) || second->loc.Is(ValueTag::kArea)) return false;

    // Keeps both mobs and their old locations alive while the mobs are nowhere.
    const OwnedValue held[] = {OwnedValue(bumper), OwnedValue(obstacle)};
    const OwnedValue firstLoc(first->loc), secondLoc(second->loc);
    // Both leave first, so that neither stands in the other's way when `PlaceMob` tests the turfs.
    SetAtomLoc(bumper, kNullValue);
    SetAtomLoc(obstacle, kNullValue);
    if (PlaceMob(*first, secondLoc.Get()) && PlaceMob(*second, firstLoc.Get())) return true;
    // The first mob may already have been placed when the second fails, so both are put back.
    SetAtomLoc(bumper, firstLoc.Get());
    SetAtomLoc(obstacle, secondLoc.Get());
    return false;
}

bool LocationsAreCrossed() {
    return WorldVersion() >= kCrossedLocationsVersion;
}

bool TurfAnswersFor(const Movable& content) {
    return GetMovementMode(world.header.secondFlags) == MovementMode::kLegacy && !UsesPixelMovement(content);
}

}  // namespace orvak::server
