#include "server/model/objects/mob_links.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"

namespace orvak::server {

namespace {

/// Each ckey that mobs have been given, with the mobs given it, so that the mob of a key is found without a look
/// through all. An entry is checked as it is found: one whose mob has gone, or has another ckey since, is dropped then.
/// Never destroyed, since mobs may be deleted as the program's statics go.
std::unordered_map<StringId, std::set<MobId>>& MobsByCkey() {
    static auto& mobs = *new std::unordered_map<StringId, std::set<MobId>>;
    return mobs;
}

}  // namespace

void NoteMobCkey(MobId mob, StringId former, StringId ckey) {
    if (const auto given = MobsByCkey().find(former); former != ckey && given != MobsByCkey().end()) {
        given->second.erase(mob);
        if (given->second.empty()) MobsByCkey().erase(given);
    }
    if (ckey != kNoId) MobsByCkey()[ckey].insert(mob);
}

MobId FindMobByCkey(StringId ckey) {
    if (ckey == kNoId) return kNoId;
    const auto given = MobsByCkey().find(ckey);
    if (given == MobsByCkey().end()) return kNoId;
    std::set<MobId>& holders = given->second;
    for (auto holder = holders.begin(); holder != holders.end(); holder = holders.erase(holder)) {
        if (const Mob* mob = GetMob(*holder); mob && mob->ckey == ckey) return *holder;
    }
    MobsByCkey().erase(given);
    return kNoId;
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
        NoteMobCkey(formerHolder->Id(), ckey, kNoId);
        ClearStringId(formerHolder->key);
        ClearStringId(formerHolder->ckey);
    }
    NoteMobCkey(id, mob->ckey, ckey);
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
