/*
 * Moves a cursor through the syntax tree and describes the node it stands on. The moves write the
 * cursor and the getters read it, so a getter is useful only after a move. `ProbeCdRoot` and
 * `ProbeCd` set the cursor from any state, while the steps to a child or parent need a node to
 * start from. `ProbeGetInfo` and `ProbeGetRhs` return pointers into the editor state, which their
 * next call overwrites.
 */
#include <cstdio>

#include "api/zalk_builder.h"
#include "builder/driver/compilation.h"
#include "builder/driver/editor_state.h"
#include "builder/maps/value_text.h"
#include "builder/syntax/syntax_tree.h"

// The map editor's walk through the object tree. The cursor is the editor state's `probe`.

namespace orvak {

using namespace builder;

namespace {

// A missing root type counts as no match, so the pointer is not followed when it is null.
bool DerivesFromRoot(SyntaxTree& tree, const SyntaxNode& node, const SyntaxNode* rootType) {
    return rootType && tree.DerivesFrom(node, *rootType);
}

/// Placeable obj and turf types carry the bit of their kind as well.
NodeKindFlags PlaceableKind(SyntaxTree& tree, const SyntaxNode& node, const SyntaxNode* rootType, NodeKindFlag kind) {
    // A node of this kind that does not derive from the root type is still a type, but not one to
    // place on a map.
    if (!DerivesFromRoot(tree, node, rootType)) return NodeKindFlag::kType;
    return {NodeKindFlag::kType, NodeKindFlag::kPlaceable, kind};
}

NodeKindFlags KindFlags(SyntaxTree& tree, const SyntaxNode& node) {
    switch (node.cell.kind) {
        case ValueKind::kObjType: return PlaceableKind(tree, node, tree.types.obj, NodeKindFlag::kObj);
        case ValueKind::kTurfType: return PlaceableKind(tree, node, tree.types.turf, NodeKindFlag::kTurf);
        case ValueKind::kProc: return NodeKindFlag::kProc;
        // Mob and area types are placeable by their kind alone, without the check against a root
        // type that obj and turf types go through.
        case ValueKind::kMobType: return {NodeKindFlag::kType, NodeKindFlag::kPlaceable, NodeKindFlag::kMob};
        case ValueKind::kAreaType: return {NodeKindFlag::kType, NodeKindFlag::kPlaceable, NodeKindFlag::kArea};
        case ValueKind::kMap: return NodeKindFlag::kMap;
        case ValueKind::kVarDef: return NodeKindFlag::kVar;
        case ValueKind::kDatumType:
        case ValueKind::kSavefileType:
        case ValueKind::kClientType:
        case ValueKind::kListType: return NodeKindFlag::kType;
        // Other kinds carry no flag of their own, though `ProbeGetInfo` may still add
        // `kHasChildren`.
        default: return {};
    }
}

std::string NumberText(float number) {
    char text[32];
    // `%g` keeps six significant digits and drops trailing zeros: 2.50 gives `2.5`, and 1234567
    // gives `1.23457e+06`. Any float fits in the buffer this way.
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

std::string LiteralText(const QXLexer& symbols, const PathTable& paths, const Literal& literal) {
    switch (literal.Kind()) {
        case LiteralKind::kNumber: return NumberText(literal.Number());
        case LiteralKind::kText: return "\"" + std::string(literal.Text()) + "\"";
        case LiteralKind::kFile: return "'" + std::string(literal.Text()) + "'";
        case LiteralKind::kPath: return PathIdToText(symbols, paths, literal.Path()->id);
        case LiteralKind::kRawText: return QuoteText(literal.Text(), '"');
        // Empty means that there is no literal to show. An empty text literal still gives its two
        // quotes, so the two cases stay apart.
        default: return "";
    }
}

}  // namespace

bool ZalkBuilder::ProbeCdRoot() {
    BecomeHost();
    compilation->editor.probe = &compilation->tree.root;
    return true;
}

bool ZalkBuilder::ProbeCd(uint32_t pathId) {
    BecomeHost();
    const SyntaxNode*& probe = compilation->editor.probe;
    // The search starts at the root, not at the cursor. The result goes straight into the cursor,
    // so a path that is not found leaves it null, and steps to a child or parent fail until it is
    // set again.
    probe = ResolveTypePathId(compilation->tree, compilation->tree.root, pathId);
    return probe != nullptr;
}

bool ZalkBuilder::ProbeCdChild(uint16_t index) {
    BecomeHost();
    const SyntaxNode*& probe = compilation->editor.probe;
    // A failed step leaves the cursor where it was.
    if (!probe || index >= probe->children.size()) return false;
    probe = probe->children[index];
    return true;
}

bool ZalkBuilder::ProbeCdParent() {
    BecomeHost();
    const SyntaxNode*& probe = compilation->editor.probe;
    if (!probe) return false;
    // True says only that there was a node to leave. Where its parent is null the cursor becomes
    // null too, and the next step up returns false.
    probe = probe->parent;
    return true;
}

uint16_t ZalkBuilder::ProbeGetChildCount() {
    BecomeHost();
    const SyntaxNode* probe = compilation->editor.probe;
    return probe ? static_cast<uint16_t>(probe->children.size()) : 0;
}

const NodeInfo* ZalkBuilder::ProbeGetInfo() {
    BecomeHost();
    EditorState& editor = compilation->editor;
    // The record is reused from call to call, so the flags and position of the node before must go
    // first.
    editor.nodeInfo = {};
    const SyntaxNode* node = editor.probe;
    if (!node) return nullptr;
    editor.nodeInfo.line = node->position.line;
    // The path is kept in the editor state because `nodeInfo.file` points into its characters
    // after this call has returned.
    editor.nodeFile = compilation->lexer.GetSourceFiles().PathOf(node->position.File());
    editor.nodeInfo.file = editor.nodeFile.empty() ? nullptr : editor.nodeFile.c_str();
    editor.nodeInfo.flags = KindFlags(compilation->tree, *node);
    if (!node->children.empty()) editor.nodeInfo.flags.Set(NodeKindFlag::kHasChildren);
    return &editor.nodeInfo;
}

const char* ZalkBuilder::ProbeGetName() {
    BecomeHost();
    const SyntaxNode* probe = compilation->editor.probe;
    return probe ? compilation->lexer.GetSymbolName(probe->symbol) : nullptr;
}

uint32_t ZalkBuilder::ProbeGetPathId() {
    BecomeHost();
    const SyntaxNode* probe = compilation->editor.probe;
    return probe ? compilation->tree.GetPathIds(*probe).id : 0;
}

std::string ZalkBuilder::ProbeGetPath() {
    return PathIdToText(compilation->lexer, compilation->tree.paths, ProbeGetPathId());
}

uint32_t ZalkBuilder::ProbeGetLink() {
    BecomeHost();
    const SyntaxNode* probe = compilation->editor.probe;
    // This is the path that the node holds as its literal, not the node's own path; 0 stands for
    // no such literal.
    const TypePath* path = probe ? probe->GetPathLiteral() : nullptr;
    return path ? path->id : 0;
}

const char* ZalkBuilder::ProbeGetRhs() {
    BecomeHost();
    EditorState& editor = compilation->editor;
    // The text lives in the editor state, so the returned pointer holds until the next call
    // replaces it.
    std::string& text = editor.nodeRhs;
    text = editor.probe ? LiteralText(compilation->lexer, compilation->tree.paths, editor.probe->literal) : "";
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace orvak
