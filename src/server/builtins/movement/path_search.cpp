/*
 * Finds ways with A* over positions of the mover's bounding box, and picks single free directions
 * for stepping away or at random. FindPath turns mover and target into boxes, limits how far off
 * the goal may be and runs one PathSearch, whose result is a list of directions from the start.
 * BlockerMap decides how far a box gets in each step. The searches share one budget, so the
 * outcome of one affects how many places the next may expand.
 */
#include "server/builtins/movement/path_search.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>
#include <unordered_map>

#include "server/builtins/movement/blocker_map.h"
#include "server/builtins/movement/directions.h"
#include "server/builtins/script_random.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"
#include "server/players/sight/eyesight.h"

namespace orvak::server {
namespace {

/// How many places a search may expand. Failures lower it, so that a world full of hopeless searches stays quick, and
/// successes restore it.
class SearchBudget {
public:
    int Places() const { return places; }
    void NoteSuccess() { places = std::min(places * 5 / 4, kMost); }
    // From 1000 places, repeated exhaustion leads to 800, 640 and in the end 100; from there
    // successes lead to 125, 156 and back up to 1000. A search that runs out of open places before
    // its budget changes nothing.
    void NoteExhaustion() { places = std::max(places * 4 / 5, kLeast); }

private:
    static constexpr int kMost = 1000;
    static constexpr int kLeast = 100;

    int places = kMost;
};

SearchBudget budget;

/// Along each axis; 0 where they touch or overlap.
PixelShift Gaps(const MapPixelRect& a, const MapPixelRect& b) {
    return {std::max({b.x - a.x - a.width, a.x - b.x - b.width, 0}),
            std::max({b.y - a.y - a.height, a.y - b.y - b.height, 0})};
}

int BoxGap(const MapPixelRect& a, const MapPixelRect& b) {
    const PixelShift gaps = Gaps(a, b);
    // The -1 tells overlapping boxes from touching ones, whose gap is 0. With a reach of 0 a
    // search therefore ends only on overlap.
    return BoxesOverlap(a, b) ? -1 : gaps.x + gaps.y;
}

float PathHeuristic(const MapPixelRect& a, const MapPixelRect& b) {
    // So far below real distances that the distance travelled is lost when the two are added as
    // floats. Overlapping places thus leave the queue first, in the order they were found.
    constexpr float kArrived = -1e20f;
    if (BoxesOverlap(a, b)) return kArrived;
    return std::hypot(static_cast<float>(a.x - b.x) + static_cast<float>(a.width - b.width) / 2,
                      static_cast<float>(a.y - b.y) + static_cast<float>(a.height - b.height) / 2);
}

/// The side of `from` on which `to` lies.
uint8_t SideOf(const MapPixelRect& from, const MapPixelRect& to) {
    // Each difference of comparisons is 1, 0 or -1. Along x, a box from 0 to 32 and another from
    // 64 to 96 give 1 - 0 = 1. Boxes that overlap on both axes give no direction, which the
    // fallback below replaces.
    const uint8_t dir = DirOfOffset((to.x >= from.x + from.width) - (from.x >= to.x + to.width),
                                    (to.y >= from.y + from.height) - (from.y >= to.y + to.height));
    return dir != 0 ? dir : kSouth;
}

int StepLength(Value mover, float speed) {
    const Movable* movable = GetMovable(mover);
    if (!IsPixelMover(mover)) return world.tile.iconWidth;
    // At least one pixel, even for a speed of 0.4 that rounds to 0; a step of no length would
    // never leave its place.
    return std::max<int>(FloatToInt16Clamped(std::round(speed > 0 ? speed : movable->stepSize)), 1);
}

/// A far goal is grown until it is about two views away, and the search only heads for it.
MapPixelRect WithinSearchDepth(const MapPixelRect& start, MapPixelRect goal, int reach) {
    const int tile = world.tile.iconWidth;
    // With 32-pixel tiles, a view radius of 7 and a small reach, the depth is 13 * 32 = 416. A
    // goal 1000 pixels away is then grown by 584 on every side, which leaves a gap of 416. As the
    // depth exceeds the reach by at least a tile, growing the goal never makes the start count as
    // arrived.
    const int depth = std::max((2 * world.settings.view.radius - 1) * tile, reach + tile);
    const PixelShift gaps = Gaps(start, goal);
    const int excess = std::max(std::max(gaps.x, gaps.y) - depth, 0);
    return {goal.x - excess, goal.y - excess, goal.width + 2 * excess, goal.height + 2 * excess, goal.z};
}

/// A* over the places of the mover's box.
class PathSearch {
public:
    PathSearch(BlockerMap& blockers, const MapPixelRect& start, const MapPixelRect& goal, int reach, int stepLength)
        : blockers(blockers),
          goal(goal),
          reach(reach),
          stepLength(stepLength),
          order(PathDirOrder(SideOf(start, goal))) {
        Reach(start, 0, kNoParent);
    }

    std::vector<uint8_t> Run() {
        uint32_t nearest = 0;
        for (int expanded = 0; !open.empty();) {
            const Candidate best = open.top();
            open.pop();
            // A copy, because Expand adds to the vector and may move its elements while it still
            // reads this one.
            const Node node = nodes[best.node];
            if (best.travelled > node.travelled) continue;  // a shorter way there has been found since
            if (BoxGap(node.box, goal) < reach) {
                budget.NoteSuccess();
                return TraceTo(best.node);
            }
            if (expanded++ >= budget.Places()) {
                budget.NoteExhaustion();
                break;
            }
            if (node.estimate < nodes[nearest].estimate) nearest = best.node;
            Expand(node, best.node);
        }
        // Comes here when the budget or the open places run out. If no expanded place was
        // estimated nearer than the start, the path is empty.
        return TraceTo(nearest);
    }

private:
    static constexpr uint32_t kNoParent = UINT32_MAX;

    struct Node {
        MapPixelRect box;
        float travelled;
        float estimate;  ///< Of what remains.
        uint32_t parent;
    };

    struct Candidate {
        float travelled;
        float estimate;
        uint32_t node;

        /// Of two that promise the same, the one nearer the goal is better, and then the one found first.
        auto Rank() const { return std::tuple(travelled + estimate, estimate, node); }
        // A priority queue hands out its greatest element first, so the comparison is reversed to
        // get the lowest rank.
        bool operator<(const Candidate& other) const { return Rank() > other.Rank(); }
    };

    void Expand(const Node& node, uint32_t index) {
        for (const uint8_t dir : order) {
            const std::optional<MapPixelRect> box = blockers.Step(node.box, dir, stepLength);
            if (!box) continue;
            // The longer axis counts, so a full diagonal step costs no more than a straight one. A
            // step that an obstacle cuts short costs only what was covered.
            const int length = std::max(std::abs(box->x - node.box.x), std::abs(box->y - node.box.y));
            Reach(*box, node.travelled + static_cast<float>(length), index);
        }
    }

    void Reach(const MapPixelRect& box, float travelled, uint32_t parent) {
        // Packs x and y into one key. The casts to unsigned keep a negative y from spilling into
        // the half that holds x.
        const uint64_t place = uint64_t{static_cast<uint32_t>(box.x)} << 32 | static_cast<uint32_t>(box.y);
        const auto [entry, isNew] = nodeAt.try_emplace(place, static_cast<uint32_t>(nodes.size()));
        if (isNew) nodes.push_back({box, travelled, PathHeuristic(box, goal), parent});
        Node& node = nodes[entry->second];
        // A known place is queued again only for a shorter way. Its older candidate stays in the
        // queue until Run meets it and skips it.
        if (!isNew && travelled >= node.travelled) return;
        node.travelled = travelled;
        node.parent = parent;
        open.push({travelled, node.estimate, entry->second});
    }

    std::vector<uint8_t> TraceTo(uint32_t end) const {
        std::vector<uint8_t> path;
        // Walks back from the end to the start, the one node without a parent, so the directions
        // come out last first and are reversed below.
        for (const Node* node = &nodes[end]; node->parent != kNoParent; node = &nodes[node->parent]) {
            const MapPixelRect& before = nodes[node->parent].box;
            path.push_back(DirOfOffset(node->box.x - before.x, node->box.y - before.y));
        }
        std::ranges::reverse(path);
        return path;
    }

    BlockerMap& blockers;
    const MapPixelRect goal;
    const int reach;
    const int stepLength;
    const std::array<uint8_t, 8> order;

    std::vector<Node> nodes;
    std::unordered_map<uint64_t, uint32_t> nodeAt;
    std::priority_queue<Candidate> open;
};

/// The first of the directions in which the mover can step and which `takes` agrees to; else the first that is free.
template <typename Takes>
uint8_t ChooseFreeDir(Value mover, float speed, std::span<const uint8_t> dirs, Takes takes) {
    const std::optional<MapPixelRect> box = SearchBoxOf(mover);
    if (!box) return 0;
    BlockerMap blockers(mover, kNullValue);
    const int length = StepLength(mover, speed);
    uint8_t firstFree = 0;
    for (const uint8_t dir : dirs) {
        const std::optional<MapPixelRect> end = blockers.Step(*box, dir, length);
        // A step that is cut short does not count as free: the box must cover the whole length
        // along at least one axis.
        if (!end || std::max(std::abs(end->x - box->x), std::abs(end->y - box->y)) < length) continue;
        if (takes()) return dir;
        if (firstFree == 0) firstFree = dir;
    }
    return firstFree;
}

}  // namespace

std::vector<uint8_t> FindPath(Value mover, Value target, int minTiles, float speed) {
    const std::optional<MapPixelRect> start = SearchBoxOf(mover);
    const std::optional<MapPixelRect> goal = SearchBoxOf(target);
    // The cap on the tile size keeps the product within an int for the distances a walker can
    // hold: 65535 * 4096 is 268431360.
    const int reach = minTiles * std::min(world.tile.iconWidth, 1 << 12);
    if (!start || !goal || start->z != goal->z || BoxGap(*start, *goal) < reach) return {};

    BlockerMap blockers(mover, target);
    return PathSearch(blockers, *start, WithinSearchDepth(*start, *goal, reach), reach, StepLength(mover, speed)).Run();
}

uint8_t FindPathStep(Value mover, Value target, int minTiles, float speed) {
    const std::vector<uint8_t> path = FindPath(mover, target, minTiles, speed);
    return path.empty() ? 0 : path.front();
}

uint8_t StepAwayDir(Value mover, Value target, int maxTiles, float speed) {
    const std::optional<TurfPoint> from = TurfValueToXYZ(GetValueTurf(mover));
    const std::optional<TurfPoint> threat = TurfValueToXYZ(GetValueTurf(target));
    if (!from || !threat || TileDistance(*from, *threat) > maxTiles) return 0;
    // The direction runs from the target to the mover, so the order starts with the one that leads
    // straight away. Each free direction is accepted, so the first one wins.
    return ChooseFreeDir(mover, speed, PathDirOrder(GetDirBetween(target, mover)), [] { return true; });
}

uint8_t StepRandDir(Value mover, float speed, FirstTry firstTry) {
    const Movable* movable = GetMovable(mover);
    const std::array order = PathDirOrder(movable && firstTry == FirstTry::kFacing ? movable->dir : RandomDir());
    const bool mayTurnBack = RandomWord() % 4 == 0;
    // Three calls in four leave out the last direction of the order. Each free direction is then
    // taken with a chance of 5 in 8: the first with 5/8, the second with 3/8 * 5/8 = 15/64. If
    // chance turns all of them down, ChooseFreeDir falls back on the first free one.
    return ChooseFreeDir(mover, speed, std::span(order).first(mayTurnBack ? order.size() : order.size() - 1),
                         [] { return RandomWord() % 8 >= 3; });
}

}  // namespace orvak::server
