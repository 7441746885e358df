/*
 * Settles which type derives from which, and from that the family of a type's value.
 * AssignParentTypes writes parents into the tree as pairs of link nodes, first from the
 * `parent_type` settings and then `/datum` for top-level types left without one. FamilyOfType
 * climbs the chain of parents until it meets a root type with a known family. It also works while
 * links are still being added, and ApplyParentTypeSetting relies on that to refuse unsuitable
 * parents.
 */
#include "builder/definitions/type_families.h"

#include <optional>
#include <utility>

#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

bool IsInstruction(const SyntaxNode& node) {
    return IsOperator(node.symbol) || IsInstructionKeyword(node.symbol);
}

bool CanBeType(const SyntaxNode& node) {
    return !node.IsAnonymous() && !node.HasLiteral() && !IsInstruction(node) && !node.Is(Symbol::kVar) &&
           !node.IsProcBlock() && !node.IsProcDefinition();
}

// `/world` is listed with kNone and so yields a value, while a node outside the table yields
// nothing. The first ends the climb in FamilyOfType, the second lets it go on. Nodes are compared
// by address, so `/obj/door` finds no match here.
std::optional<ValueKind> FamilyOfRootType(const Generation& compile, const SyntaxNode& node) {
    const RootTypes& types = compile.tree.types;
    const std::pair<const SyntaxNode*, ValueKind> families[] = {
        {types.datum, ValueKind::kDatumType},       {types.atom, ValueKind::kTurfType},
        {types.turf, ValueKind::kTurfType},         {types.area, ValueKind::kAreaType},
        {types.obj, ValueKind::kObjType},           {types.movable, ValueKind::kObjType},
        {types.image, ValueKind::kImageType},       {types.mob, ValueKind::kMobType},
        {types.client, ValueKind::kClientType},     {types.list, ValueKind::kListType},
        {types.savefile, ValueKind::kSavefileType}, {types.world, ValueKind::kNone},
    };
    for (const auto& [type, family] : families) {
        if (type == &node) return family;
    }
    return std::nullopt;
}

bool CanBeNamedAsParent(ValueKind family) {
    return family != ValueKind::kNone && family != ValueKind::kClientType && family != ValueKind::kListType &&
           family != ValueKind::kSavefileType;
}

// Each end gets a link that holds the other's path. This adds children to nodes that a walk may be
// in the middle of, so the loops that lead here go by index and hold no iterator across the call.
void AddParentLink(SyntaxTree& tree, SyntaxNode& type, SyntaxNode& parent) {
    tree.AddChild(type, Symbol::kParentLink).SetPathLiteral(tree.GetPathIds(parent));
    tree.AddChild(parent, Symbol::kChildTypeLink, type.position).SetPathLiteral(tree.GetPathIds(type));
}

bool IsParentTypeSetting(const SyntaxNode& statement) {
    if (!statement.Is(Symbol::kAssign) || statement.children.size() != 2) return false;
    const TypePath* var = statement.children[0]->FollowAlias().GetPathLiteral();
    return var && var->Is(Symbol::kParentType);
}

// If `/a` is already linked under `/b`, a setting in `/b` that names `/a` is refused, since `/a`
// derives from `/b`. The check sees only the links made so far, so one setting must be fully
// applied before the next is looked at.
void ApplyParentTypeSetting(const Generation& compile, SyntaxNode& type, const SyntaxNode& value) {
    SyntaxNode* parent = compile.tree.GetValueType(value);
    // Everything derives from `/datum` in the end, though the links that say so come later.
    if (!parent || parent->IsRoot() || &type == compile.tree.types.datum || type.IsInSubtree(*parent) ||
        compile.tree.DerivesFrom(*parent, type)) {
        compile.report.Error(&value, "invalid parent type");
    } else if (!CanBeNamedAsParent(FamilyOfType(compile, *parent))) {
        compile.report.Error(&type, "illegal parent type");
    } else {
        AddParentLink(compile.tree, type, *parent);
    }
}

/// Of two settings in one type the first holds, so that a project's own outweighs the one built in.
void ApplyParentTypeSettings(const Generation& compile, SyntaxNode& type) {
    // Goes backwards, so the setting written last is the first to be applied.
    for (size_t i = type.children.size(); i-- > 0;) {
        SyntaxNode& child = *type.children[i];
        if (CanBeType(child)) {
            ApplyParentTypeSettings(compile, child);
        } else if (IsParentTypeSetting(child) && !type.IsRoot()) {
            ApplyParentTypeSetting(compile, type, *child.children[1]);
        }
    }
}

void AddDefaultParentTypes(const Generation& compile) {
    SyntaxTree& tree = compile.tree;
    for (size_t i = tree.root.children.size(); i-- > 0;) {
        SyntaxNode& child = *tree.root.children[i];
        // Has to run after the settings, as the flag then tells which types have been given a
        // parent.
        if (CanBeType(child) && !FamilyOfRootType(compile, child) && !child.flags.Has(NodeFlag::kHasParentLink)) {
            AddParentLink(tree, child, *tree.types.datum);
        }
    }
}

}  // namespace

void AssignParentTypes(const Generation& compile) {
    // The link of `/atom` is the mark that the work is done. AddDefaultParentTypes passes over
    // `/atom`, so of the two steps below only the settings can give it that link.
    if (compile.tree.types.atom->flags.Has(NodeFlag::kHasParentLink)) return;
    ApplyParentTypeSettings(compile, compile.tree.root);
    AddDefaultParentTypes(compile);
}

ValueKind FamilyOfType(const Generation& compile, const SyntaxNode& type) {
    const SyntaxNode* node = &type;
    for (; node && !node->IsRoot(); node = compile.tree.GetParentType(*node)) {
        if (!CanBeType(*node)) return ValueKind::kNone;
        if (const std::optional<ValueKind> family = FamilyOfRootType(compile, *node)) return *family;
    }
    // The climb met no known root. If it never left the first node, that was the root of the tree
    // and no type. Otherwise the type counts as a datum, even before the link to `/datum` exists,
    // as with `/foo/bar` while settings are being applied.
    return node == &type ? ValueKind::kNone : ValueKind::kDatumType;
}

// Only the first complaint that fits is reported, so a nameless node that is also an operator is
// called an instruction.
bool CheckTypeNodeForm(const Generation& compile, const SyntaxNode& type) {
    const char* complaint = IsInstruction(type)  ? "instruction not allowed here"
                            : type.HasLiteral()  ? "value not allowed here"
                            : type.IsAnonymous() ? "empty type name (indentation error?)"
                                                 : nullptr;
    if (complaint) compile.report.Error(&type, "%s", complaint);
    return !complaint;
}

TypeId TypeIdOfNode(const Generation& compile, const SyntaxNode& type) {
    // The cell of a client type holds the type id itself, as ReserveType put it there. For other
    // nodes the cell is made into a value first, and one that gives no constant is looked up as
    // null.
    if (type.cell.kind == ValueKind::kClientType) return type.cell.word;
    return compile.database.TypeIdOfValue(CellConstant(type).value_or(kNullValue));
}

}  // namespace orvak::builder
