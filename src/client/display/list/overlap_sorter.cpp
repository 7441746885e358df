// The dependency ordering of a cluster of overlapping entries: a quadtree over their boxes finds the pairs that
// touch, each pair that the comparator orders becomes an edge (drawn first → drawn later), and the entries are then
// placed from both ends as their edges allow; where only cycles are left, a bridge between two parts splits them:
// all that the bridge's edge leads to is drawn after the rest.

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "client/display/list/draw_order.h"

namespace orvak::client {

namespace {

constexpr int kNone = -1;
/// A quadtree node holding this many entries or fewer is not split; nor is one narrower and lower than the size.
constexpr size_t kLeafEntries = 5;
constexpr int kLeafSize = 5;

/// A quadtree over the entries' visual boxes: an entry stays in the smallest node whose centre lines it does not
/// straddle, so that only entries of one node, or of a node and the nodes below it that the entry's box reaches, can
/// touch.
class OverlapTree {
public:
    explicit OverlapTree(std::span<const MapIcon> icons) : icons(icons) {
        order.resize(icons.size());
        std::iota(order.begin(), order.end(), 0);
        PixelBounds root = Box(0);
        for (size_t i = 1; i < icons.size(); ++i) root |= Box(static_cast<int>(i));
        tree.push_back({.box = root, .first = 0, .end = order.size()});
        for (size_t n = 0; n < tree.size(); ++n) SplitNode(n);
    }

    /// Calls `visit` (a, b) once for every pair of entries whose boxes may touch.
    template <typename Visit>
    void ForEachPair(Visit&& visit) const {
        VisitNode(0, visit);
    }

private:
    struct TreeNode {
        PixelBounds box;
        int centreX = 0, centreY = 0;
        size_t first = 0, end = 0;  ///< Into `order`: the entries that the node itself holds.
        std::array<int, 4> child{kNone, kNone, kNone, kNone};
    };

    const PixelBounds& Box(int entry) const { return icons[static_cast<size_t>(entry)].visual_bounds; }

    static int Quadrant(const PixelBounds& box, int cx, int cy) {
        return (box.y1 > cy ? 2 : 0) + (box.x1 > cx ? 1 : 0);
    }

    void SplitNode(size_t n) {
        const TreeNode node = tree[n];
        if (node.box.Width() < kLeafSize && node.box.Height() < kLeafSize) return;
        if (node.end - node.first <= kLeafEntries) return;
        const int cx = (node.box.x0 + node.box.x1) >> 1, cy = (node.box.y0 + node.box.y1) >> 1;
        tree[n].centreX = cx;
        tree[n].centreY = cy;
        // Those that straddle a centre line stay; the rest go to their quadrant, in quadrant order.
        const auto group = [&](int entry) {
            const PixelBounds& box = Box(entry);
            const bool straddles = (box.y1 > cy && box.y0 < cy) || (box.x1 > cx && box.x0 < cx);
            return straddles ? -1 : Quadrant(box, cx, cy);
        };
        std::stable_sort(order.begin() + static_cast<ptrdiff_t>(node.first),
                         order.begin() + static_cast<ptrdiff_t>(node.end),
                         [&](int a, int b) { return group(a) < group(b); });
        size_t at = node.first;
        while (at < node.end && group(order[at]) < 0) ++at;
        tree[n].end = at;
        for (int q = 0; q < 4; ++q) {
            const size_t start = at;
            while (at < node.end && group(order[at]) == q) ++at;
            if (at == start) continue;
            tree[n].child[static_cast<size_t>(q)] = static_cast<int>(tree.size());
            tree.push_back({.box = QuadrantBox(node.box, q, cx, cy), .first = start, .end = at});
        }
    }

    static PixelBounds QuadrantBox(PixelBounds box, int q, int cx, int cy) {
        if (q & 1) {
            box.x0 = static_cast<int16_t>(cx);
        } else {
            box.x1 = static_cast<int16_t>(cx);
        }
        if (q & 2) {
            box.y0 = static_cast<int16_t>(cy);
        } else {
            box.y1 = static_cast<int16_t>(cy);
        }
        return box;
    }

    template <typename Visit>
    void VisitNode(int n, Visit& visit) const {
        for (int child : tree[static_cast<size_t>(n)].child) {
            if (child != kNone) VisitNode(child, visit);
        }
        const TreeNode& node = tree[static_cast<size_t>(n)];
        for (size_t i = node.first; i < node.end; ++i) {
            const int a = order[i];
            for (size_t j = i + 1; j < node.end; ++j) visit(a, order[j]);
            VisitBelow(a, n, visit);
        }
    }

    /// Pairs the entry with every entry of the children of the node that its box reaches, and theirs.
    template <typename Visit>
    void VisitBelow(int a, int n, Visit& visit) const {
        const TreeNode& node = tree[static_cast<size_t>(n)];
        const PixelBounds& box = Box(a);
        const bool up = box.y0<node.centreY, down = box.y1> node.centreY;
        const bool left = box.x0<node.centreX, right = box.x1> node.centreX;
        const std::array<bool, 4> reaches{up && left, up && right, down && left, down && right};
        for (size_t q = 0; q < 4; ++q) {
            const int child = node.child[q];
            if (child == kNone || !reaches[q]) continue;
            const TreeNode& below = tree[static_cast<size_t>(child)];
            for (size_t i = below.first; i < below.end; ++i) visit(a, order[i]);
            VisitBelow(a, child, visit);
        }
    }

    std::span<const MapIcon> icons;
    std::vector<int> order;  ///< The entries in quadtree order.
    std::vector<TreeNode> tree;
};

/// The edges between entries, each from one drawn first to one drawn later, and how many of each entry's edges still
/// hold it or another entry back.
class DependencyGraph {
public:
    explicit DependencyGraph(size_t entries) : nodes(entries) {}

    void AddEdge(int from, int to) {
        const int index = static_cast<int>(edges.size());
        edges.push_back({from, to, Node(from).firstOut, Node(to).firstIn});
        Node(from).firstOut = index;
        Node(to).firstIn = index;
        ++Node(from).liveOut;
        ++Node(to).liveIn;
    }

    bool NoneIn(int entry) const { return nodes[static_cast<size_t>(entry)].liveIn == 0; }
    bool NoneOut(int entry) const { return nodes[static_cast<size_t>(entry)].liveOut == 0; }

    /// The entry is settled: its edges no longer hold any other entry back.
    void Place(int entry) {
        GraphNode& node = Node(entry);
        for (int e = node.firstOut; e != kNone; e = edges[static_cast<size_t>(e)].nextOut) {
            if (!edges[static_cast<size_t>(e)].live) continue;
            edges[static_cast<size_t>(e)].live = false;
            --Node(edges[static_cast<size_t>(e)].to).liveIn;
            --node.liveOut;
        }
        for (int e = node.firstIn; e != kNone; e = edges[static_cast<size_t>(e)].nextIn) {
            if (!edges[static_cast<size_t>(e)].live) continue;
            edges[static_cast<size_t>(e)].live = false;
            --Node(edges[static_cast<size_t>(e)].from).liveOut;
            --node.liveIn;
        }
    }

    /// A tree edge of a depth-first walk over the members, both ways along live edges, whose removal would cut them
    /// in two; the walks start from each member but the last.
    bool FindBridge(std::span<const int> members, int& bridge) {
        std::vector<bool> member(nodes.size(), false);
        for (int entry : members) {
            GraphNode& node = Node(entry);
            node.visited = false;
            node.discovery = node.low = 0;
            node.parentEdge = kNone;
            member[static_cast<size_t>(entry)] = true;
        }
        counter = 0;
        for (size_t i = 0; i + 1 < members.size(); ++i) {
            if (!Node(members[i]).visited && Walk(members[i], member, bridge)) return true;
        }
        return false;
    }

    /// The members that the bridge's target reaches along live outgoing edges without passing its source, by entry:
    /// all that must be drawn after the target, and so after the bridge's source.
    std::vector<bool> DrawnAfter(std::span<const int> members, int bridge) const {
        std::vector<bool> member(nodes.size(), false), after(nodes.size(), false);
        for (int entry : members) member[static_cast<size_t>(entry)] = true;
        const Edge& cut = edges[static_cast<size_t>(bridge)];
        member[static_cast<size_t>(cut.from)] = false;
        std::vector<int> stack{cut.to};
        after[static_cast<size_t>(cut.to)] = true;
        while (!stack.empty()) {
            const GraphNode& node = nodes[static_cast<size_t>(stack.back())];
            stack.pop_back();
            for (int e = node.firstOut; e != kNone; e = edges[static_cast<size_t>(e)].nextOut) {
                const Edge& edge = edges[static_cast<size_t>(e)];
                if (!edge.live || !member[static_cast<size_t>(edge.to)] || after[static_cast<size_t>(edge.to)])
                    continue;
                after[static_cast<size_t>(edge.to)] = true;
                stack.push_back(edge.to);
            }
        }
        return after;
    }

private:
    struct Edge {
        int from, to;
        int nextOut, nextIn;
        bool live = true;
    };
    struct GraphNode {
        int firstOut = kNone, firstIn = kNone;
        int liveOut = 0, liveIn = 0;
        int discovery = 0, low = 0;
        int parentEdge = kNone;
        bool visited = false;
    };

    GraphNode& Node(int entry) { return nodes[static_cast<size_t>(entry)]; }

    bool Walk(int root, const std::vector<bool>& member, int& bridge) {
        struct Frame {
            int entry;
            int edge;  ///< The next edge to follow.
            bool incoming;
        };
        std::vector<Frame> stack;
        const auto enter = [&](int entry, int viaEdge) {
            GraphNode& node = Node(entry);
            node.visited = true;
            node.discovery = node.low = ++counter;
            node.parentEdge = viaEdge;
            stack.push_back({entry, node.firstOut, false});
        };
        enter(root, kNone);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            GraphNode& node = Node(frame.entry);
            if (frame.edge == kNone && !frame.incoming) {
                frame.incoming = true;
                frame.edge = node.firstIn;
            }
            if (frame.edge == kNone) {
                stack.pop_back();
                if (stack.empty()) break;
                GraphNode& parent = Node(stack.back().entry);
                parent.low = std::min(parent.low, node.low);
                if (node.low > parent.discovery) {
                    bridge = node.parentEdge;
                    return true;
                }
                continue;
            }
            const Edge& edge = edges[static_cast<size_t>(frame.edge)];
            const int index = frame.edge;
            frame.edge = frame.incoming ? edge.nextIn : edge.nextOut;
            if (!edge.live || index == node.parentEdge) continue;
            const int other = frame.incoming ? edge.from : edge.to;
            if (!member[static_cast<size_t>(other)]) continue;
            const GraphNode& next = Node(other);
            if (next.visited) {
                node.low = std::min(node.low, next.discovery);
            } else {
                enter(other, index);
            }
        }
        return false;
    }

    std::vector<Edge> edges;
    std::vector<GraphNode> nodes;
    int counter = 0;
};

/// Places the entries of a cluster from both ends as the graph's edges allow, splitting what only cycles hold at a
/// bridge.
class OverlapSorter {
public:
    OverlapSorter(std::span<MapIcon> cluster, int (*compare)(const MapIcon&, const MapIcon&))
        : icons(cluster), compare(compare), graph(cluster.size()), slots(cluster.size()) {
        std::iota(slots.begin(), slots.end(), 0);
    }

    /// The entries' new order: the index of the entry for each place.
    std::vector<uint32_t> Run() {
        OverlapTree(icons).ForEachPair([this](int a, int b) { Compare(a, b); });
        OrderRange(0, static_cast<int>(icons.size()) - 1);
        return {slots.begin(), slots.end()};
    }

private:
    void Compare(int a, int b) {
        const int c = compare(icons[static_cast<size_t>(a)], icons[static_cast<size_t>(b)]);
        if (c < 0) graph.AddEdge(a, b);
        if (c > 0) graph.AddEdge(b, a);
    }

    int EntryAt(int place) const { return slots[static_cast<size_t>(place)]; }
    bool NoneIn(int place) const { return graph.NoneIn(EntryAt(place)); }
    bool NoneOut(int place) const { return graph.NoneOut(EntryAt(place)); }
    void Place(int place) { graph.Place(EntryAt(place)); }
    void Exchange(int a, int b) { std::swap(slots[static_cast<size_t>(a)], slots[static_cast<size_t>(b)]); }
    std::span<const int> Members(int lo, int hi) const {
        return std::span<const int>(slots).subspan(static_cast<size_t>(lo), static_cast<size_t>(hi - lo + 1));
    }

    void OrderRange(int lo, int hi) {
        while (lo < hi) {
            bool placed = false;
            while (lo < hi && NoneIn(lo)) {
                Place(lo++);
                placed = true;
            }
            if (lo < hi && NoneOut(hi)) {
                while (lo < hi) {
                    Place(hi--);
                    if (!NoneOut(hi)) break;
                }
                continue;
            }
            if (placed) continue;
            if (ScanForFreeEntries(lo, hi)) continue;
            int bridge = kNone;
            if (!graph.FindBridge(Members(lo, hi), bridge)) {
                Place(lo++);
                continue;
            }
            const int split = PartitionAtBridge(lo, hi, bridge);
            OrderRange(lo, split - 1);
            lo = split;
        }
    }

    /// Places every entry that nothing holds back from either end, moving it there.
    bool ScanForFreeEntries(int& lo, int& hi) {
        bool placed = false;
        for (int k = lo; k <= hi && lo < hi;) {
            if (NoneIn(k)) {
                if (k > lo) Exchange(k, lo);
                Place(lo++);
                while (lo < hi && NoneIn(lo)) Place(lo++);
                placed = true;
                k = std::max(k, lo - 1) + 1;
            } else if (NoneOut(k)) {
                if (k < hi) Exchange(k, hi);
                Place(hi--);
                while (lo < hi && NoneOut(hi)) Place(hi--);
                placed = true;
            } else {
                ++k;
            }
        }
        return placed;
    }

    /// Splits the range at the bridge: what its target leads to goes behind the rest, keeping the bridge's edge and
    /// every edge into that part. The first place of the part behind.
    int PartitionAtBridge(int lo, int hi, int bridge) {
        const std::vector<bool> after = graph.DrawnAfter(Members(lo, hi), bridge);
        const auto behind = [&](int place) { return after[static_cast<size_t>(EntryAt(place))]; };
        int a = lo, b = hi;
        while (true) {
            while (a <= hi && !behind(a)) ++a;
            while (b >= lo && behind(b)) --b;
            if (a >= b) break;
            Exchange(a, b);
        }
        return a;
    }

    std::span<MapIcon> icons;
    int (*compare)(const MapIcon&, const MapIcon&);
    DependencyGraph graph;
    std::vector<int> slots;  ///< The entry at each place.
};

}  // namespace

void OrderOverlapping(std::span<MapIcon> cluster, int (*compare)(const MapIcon&, const MapIcon&),
                      std::vector<MapIcon>& scratch) {
    if (cluster.size() < 2) return;
    OverlapSorter sorter(cluster, compare);
    const std::vector<uint32_t> order = sorter.Run();
    std::vector<MapIcon>& room = scratch;
    if (room.size() < cluster.size()) room.resize(cluster.size());
    for (size_t i = 0; i < cluster.size(); ++i) room[i] = std::move(cluster[order[i]]);
    for (size_t i = 0; i < cluster.size(); ++i) cluster[i] = std::move(room[i]);
}

}  // namespace orvak::client
