#include "server/model/objects/mob_links.h"

#include <algorithm>

#include "server/model/tables/memory/owned_value.h"
#include "server/model/tables/values/strings.h"

namespace orvak::server {

MobId FindMobByCkey(StringId ckey) {
    return ckey == kNoId ? kNoId : world.mobs.FindIf([ckey](const Mob& mob) { return mob.ckey == ckey; });
}

void SetMobKeyText(MobId id, StringId key) {
    if (StringText(key).empty()) key = kNoId;
    const StringId ckey = InternCkeyOf(key);
    const OwnedValue heldKey(MakeStringValue(key));
    const OwnedValue heldCkey(MakeStringValue(ckey));
    if (world.viewers->BindClientMob(id, key, ckey)) return;

    Mob* mob = GetMob(id);
    if (!mob) return;
    if (Mob* formerHolder = GetMob(FindMobByCkey(ckey))) {
        ClearStringId(formerHolder->key);
        ClearStringId(formerHolder->ckey);
    }
    AssignStringId(mob->key, key);
    AssignStringId(mob->ckey, ckey);
}

void AddMobLink(MobId ownerId, MobId memberId) {
    Mob* owner = GetMob(ownerId);
    Mob* member = GetMob(memberId);
    if (!owner || !member || std::ranges::count(owner->group, memberId) != 0) return;
    owner->group.push_back(memberId);
    member->inGroups.push_back(ownerId);
    world.viewers->SendGroupList(ownerId);
}

bool RemoveMobLink(MobId ownerId, MobId memberId) {
    Mob* owner = GetMob(ownerId);
    if (!owner || std::erase(owner->group, memberId) == 0) return false;
    if (Mob* member = GetMob(memberId)) std::erase(member->inGroups, ownerId);
    world.viewers->SendGroupList(ownerId);
    return true;
}

void RemoveAllMobLinks(MobId id) {
    const Mob* mob = GetMob(id);
    if (!mob) return;
    for (const MobId owner : std::vector(mob->inGroups)) RemoveMobLink(owner, id);
    for (const MobId member : std::vector(mob->group)) RemoveMobLink(id, member);
}

}  // namespace orvak::server
