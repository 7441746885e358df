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
SyntaxNode& AddSetting(SyntaxNode& type, Symbol var) {
    SyntaxNode& assignment = type.AddChild(Symbol::kAssign, {});
    assignment.AddChild(Symbol::kNone).SetPathLiteral(InternPath({&var, 1}));
    return assignment.AddChild(Symbol::kNone);
}

SyntaxNode* AddRootType(Symbol name, const SyntaxNode* parentType = nullptr) {
    SyntaxNode& type = ResolveChild(Tree().root, name);
    if (parentType) AddSetting(type, Symbol::kParentType).SetPathLiteral(parentType->GetPathIds());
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
    std::ranges::copy(children, items);
    children.items = platform::HandleSpace::ToHandle(items);
    children.capacityShift = shift;
}

void SyntaxTree::Reserve(SyntaxNode& parent, size_t count) {
    if (count > parent.children.Capacity()) MoveChildren(parent.children, count);
}

void SyntaxTree::Append(SyntaxNode& parent, SyntaxNode& child) {
    ChildList& children = parent.children;
    const uint32_t count = children.count;
    if (count == children.Capacity()) MoveChildren(children, size_t{count} + 1);
    children.data()[count] = &child;
    children.count = count + 1;

    child.parent = &parent;
    child.index = count;
    child.depth = std::min<uint32_t>(parent.depth + 1, SyntaxNode::kDeepest);
    if (child.Is(Symbol::kVar)) parent.flags.Set(NodeFlag::kHasVarBlock);
    if (child.IsProcBlock()) parent.flags.Set(NodeFlag::kHasProcBlock);
    if (child.Is(Symbol::kParentLink)) parent.flags.Set(NodeFlag::kHasParentLink);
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

SyntaxNode& ResolveChild(SyntaxNode& parent, Symbol name) {
    SyntaxNode* child = parent.FindChild(name);
    return child ? *child : parent.AddChild(name, {});
}

void BuildRootTypes() {
    RootTypes& types = Tree().types;
    if (types.world) return;
    types.world = AddRootType(Symbol::kWorld);
    types.datum = AddRootType(Symbol::kDatum);
    types.atom = AddRootType(Symbol::kAtom, types.datum);
    types.movable = &ResolveChild(*types.atom, Symbol::kMovable);
    types.mob = AddRootType(Symbol::kMob, types.movable);
    types.obj = AddRootType(Symbol::kObj, types.movable);
    types.image = AddRootType(Symbol::kImage, types.datum);
    AddSetting(*types.image, Symbol::kQxInterface).SetNumberLiteral(kImageInterface);
    types.turf = AddRootType(Symbol::kTurf, types.atom);
    types.area = AddRootType(Symbol::kArea, types.atom);
    types.client = AddRootType(Symbol::kClient);
    types.savefile = AddRootType(Symbol::kSavefile);
    types.list = AddRootType(Symbol::kList);
}

}  // namespace orvak::builder
