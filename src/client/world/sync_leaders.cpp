#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/world/cid_queries.h"
#include "client/world/client_world.h"

// SYNC_STEPS: an atom that glides with another one beside it, its leader, keeps its place beside the leader for the
// whole of the glide instead of gliding on its own. Leaders are chosen among the atoms on the same and the eight
// neighbouring tiles that glide the same way.

namespace orvak::client {
namespace {

constexpr int kNoLead = 0, kOrderLead = 2, kBestLead = 3;
/// How far a chain of leaders is followed, and how many atoms of a tile are looked at.
constexpr int kLongestChain = 100;
constexpr size_t kMostOnATile = 255;
constexpr size_t kLongestNamePart = 255;

int Sign(float value) {
    return (value > 0) - (value < 0);
}

/// A name with a comma is a group word (up to its first blank) and an order word (the rest); without one it is only
/// an order word.
struct LeaderName {
    bool grouped = false;
    std::string group, order;
};

LeaderName SplitName(std::string_view name) {
    LeaderName split;
    split.grouped = name.find(',') != std::string_view::npos;
    const size_t blank = split.grouped ? name.find(' ') : std::string_view::npos;
    if (blank != std::string_view::npos) {
        split.group = name.substr(0, std::min(blank, kLongestNamePart));
        name.remove_prefix(blank + 1);
    }
    split.order = name.substr(0, std::min(name.size(), kLongestNamePart));
    return split;
}

}  // namespace

ClientMovable* ClientWorld::MovableOf(Cid atom) {
    if (atom.kind == CidKind::kMob) return GetMovable(MovableKind::kMob, atom.index);
    if (atom.kind == CidKind::kObj) return GetMovable(MovableKind::kObj, atom.index);
    return nullptr;
}

bool ClientWorld::SyncsSteps(const ClientMovable& movable) const {
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    return look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSyncSteps);
}

int ClientWorld::LeaderScore(Cid atom, const ClientMovable& movable, Cid candidate) {
    if (atom == candidate) return kNoLead;
    const ClientMovable* other = MovableOf(candidate);
    if (!other || !other->OnMap() || other->z != movable.z) return kNoLead;
    if (std::abs(other->x - movable.x) > 1 || std::abs(other->y - movable.y) > 1) return kNoLead;
    const float ax = movable.motion[0], ay = movable.motion[1], bx = other->motion[0], by = other->motion[1];
    if (bx == 0 && by == 0) return kNoLead;
    if (Sign(ax) * Sign(bx) < 0 || Sign(ay) * Sign(by) < 0) return kNoLead;
    if ((ax != 0 && ay == 0 && by != 0) || (ay != 0 && ax == 0 && bx != 0)) return kNoLead;
    const LeaderName own = SplitName(ClientGetCidName(*this, atom));
    const LeaderName theirs = SplitName(ClientGetCidName(*this, candidate));
    const bool named = own.grouped && theirs.grouped;
    if (named && own.group != theirs.group) return kNoLead;
    if (!SyncsSteps(*other)) return kBestLead;
    const bool before =
        named ? theirs.order < own.order : other->y < movable.y || (other->y == movable.y && other->x < movable.x);
    const int orderScore = before ? kOrderLead : kNoLead;
    // The candidate's own chain of leaders must not come back to the atom; its last atom decides.
    const ClientMovable* last = other;
    for (int link = 0; link < kLongestChain; ++link) {
        if (last->leader == atom) return kNoLead;
        const ClientMovable* next = MovableOf(last->leader);
        if (!next) break;
        last = next;
    }
    return SyncsSteps(*last) ? orderScore : kBestLead;
}

Cid ClientWorld::FindLeader(Cid atom, const ClientMovable& movable) {
    Cid best;
    int bestScore = kNoLead;
    const auto scan = [&](int dx, int dy) {
        const MapCell* cell =
            GetMapCell(static_cast<uint16_t>(movable.x + dx), static_cast<uint16_t>(movable.y + dy), movable.z);
        if (!cell) return;
        size_t looked = 0;
        for (const auto& [kind, ids] : {std::pair{CidKind::kMob, &cell->mobs}, {CidKind::kObj, &cell->objs}}) {
            for (auto id = ids->rbegin(); id != ids->rend() && looked < kMostOnATile; ++id, ++looked) {
                const Cid candidate{kind, *id};
                const int score = LeaderScore(atom, movable, candidate);
                if (score > bestScore) {
                    best = candidate;
                    bestScore = score;
                }
                if (bestScore == kBestLead) return;
            }
        }
    };
    scan(0, 0);
    for (int dx = -1; dx <= 1 && bestScore < kBestLead; ++dx) {
        for (int dy = -1; dy <= 1 && bestScore < kBestLead; ++dy) {
            if (dx != 0 || dy != 0) scan(dx, dy);
        }
    }
    return bestScore > kNoLead ? best : Cid();
}

void ClientWorld::SetLeader(ClientMovable& movable, Cid leader) {
    movable.leader = leader;
    if (const ClientMovable* other = MovableOf(leader)) {
        movable.leaderDx = static_cast<int8_t>(other->x - movable.x);
        movable.leaderDy = static_cast<int8_t>(other->y - movable.y);
        movable.leaderValid = true;
        movable.lastGlideTick = 0;
    } else {
        movable.leaderValid = false;
        movable.leaderDx = movable.leaderDy = 0;
    }
}

bool ClientWorld::LeaderStillAdjacent(ClientMovable& movable) {
    const ClientMovable* leader = MovableOf(movable.leader);
    if (!leader) return false;
    if (std::exchange(movable.leaderValid, false)) {
        movable.leaderCheckTick = tick;
        return true;
    }
    constexpr uint32_t kTicksToStayBeside = 2;
    if (tick - movable.leaderCheckTick > kTicksToStayBeside) return false;
    const float apartX = static_cast<float>((leader->x - movable.leaderDx - movable.x) * geometry.iconWidth) +
                         leader->motion[0] - movable.motion[0];
    const float apartY = static_cast<float>((leader->y - movable.leaderDy - movable.y) * geometry.tileHeight) +
                         leader->motion[1] - movable.motion[1];
    return std::abs(apartX) < geometry.iconWidth && std::abs(apartY) < geometry.tileHeight;
}

bool ClientWorld::OffsetsFromLeader(const ClientMovable& movable, float& dx, float& dy, float& glideSize) {
    const ClientMovable* leader = MovableOf(movable.leader);
    if (!leader) return false;
    dx = static_cast<float>((leader->x - movable.x - movable.leaderDx) * geometry.iconWidth) + leader->motion[0];
    dy = static_cast<float>((leader->y - movable.y - movable.leaderDy) * geometry.tileHeight) + leader->motion[1];
    glideSize = GlideSizeOf(*leader);
    return true;
}

void ClientWorld::ResolveSyncLeaders() {
    // A pass is repeated while some atom is still without a leader and the pass before found a new one, which may
    // give it one now. An atom that keeps the leader it had gives no cause to look again: without that rule one
    // leaderless atom beside one led atom would be looked at for ever. The bound stops a chain of choices that
    // undo each other.
    const size_t mostPasses = gliding.size() + 1;
    bool foundNew = true, withoutLeader = true;
    for (size_t pass = 0; pass < mostPasses && foundNew && withoutLeader; ++pass) {
        foundNew = withoutLeader = false;
        for (size_t at = gliding.size(); at-- > 0;) {
            const Cid atom = gliding[at];
            ClientMovable* movable = MovableOf(atom);
            if (!movable || !SyncsSteps(*movable)) continue;
            const ClientMovable* leader = MovableOf(movable->leader);
            const bool inPlace =
                leader && leader->x - movable->x == movable->leaderDx && leader->y - movable->y == movable->leaderDy;
            if (leader && inPlace && LeaderScore(atom, *movable, movable->leader) > kNoLead) {
                if (!movable->leaderValid) SetLeader(*movable, movable->leader);
                continue;
            }
            if (leader && LeaderStillAdjacent(*movable)) continue;
            const Cid found = FindLeader(atom, *movable);
            SetLeader(*movable, found);
            ClientMovable* chosen = MovableOf(found);
            if (!chosen) {
                withoutLeader = true;
                continue;
            }
            foundNew = true;
            if (!SyncsSteps(*chosen)) chosen->leader = Cid();
        }
    }
}

}  // namespace orvak::client
