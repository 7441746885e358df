#include "builder/syntax/syntax_tree.h"

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>

namespace orvak::builder {
namespace {

/// The size of the pieces in which nodes and child arrays take the arena's memory.
constexpr size_t kPieceBytes = size_t{64} << 10;

/// Up to this many children, a search is quicker than an index.
constexpr size_t kNarrowNode = 16;

/// The `_qx_interface` of an image: the server's sign that the type has an appearance of its own.
constexpr float kImageInterface = 65;

void Note(SyntaxTree::Namesakes& namesakes, SyntaxNode* child) {
    if (namesakes.count++ == 0) namesakes.first = child;
    namesakes.last = child;
}

/// Adds `var = ...` to the type and returns the node for the value.
SyntaxNode& AddSetting(SyntaxTree& tree, SyntaxNode& type, Symbol var) {
    SyntaxNode& assignment = tree.AddChild(type, Symbol::kAssign, {});
    tree.AddChild(assignment, Symbol::kNone).SetPathLiteral(tree.paths.Intern({&var, 1}));
    return tree.AddChild(assignment, Symbol::kNone);
}

SyntaxNode* AddRootType(SyntaxTree& tree, Symbol name, const SyntaxNode* parentType = nullptr) {
    SyntaxNode& type = ResolveChild(tree, tree.root, name);
    if (parentType) AddSetting(tree, type, Symbol::kParentType).SetPathLiteral(tree.GetPathIds(*parentType));
    return &type;
}

}  // namespace

SyntaxTree::SyntaxTree()
    : root(*new (platform::Handles().allocate(sizeof(SyntaxNode), alignof(SyntaxNode))) SyntaxNode) {
    Reset();
}

SyntaxTree::~SyntaxTree() {
    platform::Handles().deallocate(&root, sizeof(SyntaxNode), alignof(SyntaxNode));
}

void SyntaxTree::Reset() {
    root = {};
    root.position.line = 1;
    types = {};
    paths.Clear();
    nameIndexes.clear();
    arena.release();
    roomNext = roomEnd = nullptr;
}

void* SyntaxTree::AllocatePiece(size_t bytes) {
    // What is left of the last piece is too small for the request, so it goes unused.
    const size_t size = std::max(bytes, kPieceBytes);
    roomNext = static_cast<std::byte*>(arena.allocate(size, alignof(SyntaxNode)));
    roomEnd = roomNext + size;
    return std::exchange(roomNext, roomNext + bytes);
}

void SyntaxTree::MoveChildren(ChildList& children, size_t least) {
    if (least > ChildList::kMostChildren) throw std::length_error("too many children of one node");
    // Room comes in multiples of 8 bytes, so no array holds fewer than two links.
    const auto shift = std::max<uint32_t>(std::bit_width(least - 1), 1);
    // The old array stays as it is, so that a walk over it survives.
    auto* items = static_cast<NodeLink*>(Allocate(sizeof(NodeLink) << shift));
    // Most arrays are small, too small to be worth a call to copy.
    const NodeLink* from = children.data();
    for (size_t i = 0; i < children.count; ++i) items[i] = from[i];
    children.items = platform::HandleSpace::ToHandle(items);
    children.capacityShift = shift;
}

void SyntaxTree::Reserve(SyntaxNode& parent, size_t count) {
    if (count > parent.children.Capacity()) MoveChildren(parent.children, count);
}

const KeptText& SyntaxTree::KeepText(std::string_view text) {
    void* room = arena.allocate(sizeof(KeptText) + text.size() + 1, alignof(KeptText));
    KeptText* kept = new (room) KeptText{static_cast<uint32_t>(text.size())};
    char* characters = reinterpret_cast<char*>(kept + 1);
    *std::ranges::copy(text, characters).out = '\0';
    return *kept;
}

SyntaxTree::Namesakes SyntaxTree::FindChildren(const SyntaxNode& parent, Symbol name) {
    if (parent.children.size() <= kNarrowNode) {
        Namesakes namesakes;
        for (SyntaxNode* child : parent.children) {
            if (child->Is(name)) Note(namesakes, child);
        }
        return namesakes;
    }

    NameIndex& index = nameIndexes[&parent];
    for (SyntaxNode* child : parent.children.subspan(index.indexedChildren)) Note(index.byName[child->symbol], child);
    index.indexedChildren = parent.children.size();
    const auto found = index.byName.find(name);
    return found == index.byName.end() ? Namesakes() : found->second;
}

void SyntaxTree::SetTextLiteral(SyntaxNode& node, LiteralKind kind, std::string_view text) {
    node.literal.SetText(kind, KeepText(text));
    node.ClearDefined();
}

void SyntaxTree::AppendPathIds(const SyntaxNode& node, SymbolPath& ids) {
    if (node.IsRoot()) return;
    AppendPathIds(*node.parent, ids);
    ids.push_back(Symbol::kPathSlash);
    if (!node.IsAnonymous() && CountSameSymbolSiblings(node) == 1) {
        ids.push_back(node.symbol);
    } else {
        ids.insert(ids.end(), {Symbol::kPathIndex, Symbol{node.index}});
    }
}

const TypePath& SyntaxTree::GetPathIds(const SyntaxNode& node) {
    SymbolPath ids;
    AppendPathIds(node, ids);
    if (ids.empty()) ids.push_back(Symbol::kPathSlash);
    return paths.Intern(ids);
}

SyntaxNode* SyntaxTree::GetValueType(const SyntaxNode& node) {
    const SyntaxNode& value = node.FollowAlias();
    const TypePath* path = value.GetPathLiteral();
    return path && value.parent ? ResolveTypePath(*this, *value.parent, *path) : nullptr;
}

SyntaxNode* SyntaxTree::FollowParentLink(const SyntaxNode& node) {
    // The link is added after the parse, so it is usually the last child.
    const ChildList& children = node.children;
    const SyntaxNode* link =
        children.back()->Is(Symbol::kParentLink) ? children.back() : FindLastChild(node, Symbol::kParentLink);
    return GetValueType(*link);
}

bool SyntaxTree::DerivesFrom(const SyntaxNode& type, const SyntaxNode& ancestor) {
    const SyntaxNode* step = &type;
    while (step && step != &ancestor) step = GetParentType(*step);
    return step != nullptr;
}

SyntaxNode& ResolveChild(SyntaxTree& tree, SyntaxNode& parent, Symbol name) {
    SyntaxNode* child = tree.FindChild(parent, name);
    return child ? *child : tree.AddChild(parent, name, {});
}

void BuildRootTypes(SyntaxTree& tree) {
    RootTypes& types = tree.types;
    if (types.world) return;
    types.world = AddRootType(tree, Symbol::kWorld);
    types.datum = AddRootType(tree, Symbol::kDatum);
    types.atom = AddRootType(tree, Symbol::kAtom, types.datum);
    types.movable = &ResolveChild(tree, *types.atom, Symbol::kMovable);
    types.mob = AddRootType(tree, Symbol::kMob, types.movable);
    types.obj = AddRootType(tree, Symbol::kObj, types.movable);
    types.image = AddRootType(tree, Symbol::kImage, types.datum);
    AddSetting(tree, *types.image, Symbol::kQxInterface).SetNumberLiteral(kImageInterface);
    types.turf = AddRootType(tree, Symbol::kTurf, types.atom);
    types.area = AddRootType(tree, Symbol::kArea, types.atom);
    types.client = AddRootType(tree, Symbol::kClient);
    types.savefile = AddRootType(tree, Symbol::kSavefile);
    types.list = AddRootType(tree, Symbol::kList);
}

}  // namespace orvak::builder
