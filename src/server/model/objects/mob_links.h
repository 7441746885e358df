#pragma once

#include "server/model/world/world.h"

// What ties a mob to a player's key and to the mobs of its group.

namespace orvak::server {

/// The lowest id with this canonical key, or `kNoId`.
MobId FindMobByCkey(StringId ckey);
/// Whenever a mob's ckey changes, before it does: `FindMobByCkey` finds it by the new one, `kNoId` for none.
void NoteMobCkey(MobId mob, StringId former, StringId ckey);

/// Writes `mob.key`. The player with that key, if there is one, moves into the mob.
void SetMobKeyText(MobId mob, StringId key);

void AddMobLink(MobId owner, MobId member);
bool RemoveMobLink(MobId owner, MobId member);

/// Takes the mob out of every group and empties its own.
void RemoveAllMobLinks(MobId mob);

}  // namespace orvak::server
