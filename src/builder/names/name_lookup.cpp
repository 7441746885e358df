/*
 * Finds what a name means at a place in the syntax tree, by walking outward from that place
 * through blocks, procs and parent types. At each scope a declaration is tried before a built-in.
 * Declarations come from sorted tables per scope, which are filled when first asked for and
 * extended as a scope gains children. The same walk serves ordinary uses and the search for an
 * earlier definition that a new declaration clashes with. Searches downward, for a member of some
 * subtype, use separate tables that are filled in one pass over the tree.
 */
#include "builder/names/name_lookup.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "builder/names/generation.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

using Declaration = NameTables::Declaration;

// False sorts before true, so the vars of a name come just before its procs, each kind in one
// unbroken run.
std::pair<Symbol, bool> KeyOf(const Declaration& declaration) {
    return {declaration.name, declaration.isProc};
}

// Descends to the declared names, through any path parts between them and the block. `block` stays
// the outermost one, so a nested name is recorded with the index of that block among the children
// of the scope, which is what `FindDeclared` compares with.
void CollectDeclarations(const SyntaxNode& node, const SyntaxNode& block, std::vector<Declaration>& declarations) {
    const bool isProc = block.IsProcBlock();
    for (SyntaxNode* child : node.children) {
        if (child->IsAnonymous()) continue;
        if (isProc ? child->IsProcDefinition() : HasNoNamedChildren(*child)) {
            declarations.push_back({child->symbol, isProc, block.index, child});
        } else {
            CollectDeclarations(*child, block, declarations);
        }
    }
}

/// By name and kind, keeping the order of equals. Most tables are short, for which the library's stable sort would
/// still ask for a buffer.
void SortDeclarations(std::vector<Declaration>& declarations) {
    constexpr size_t kShortTable = 16;
    if (declarations.size() > kShortTable) {
        std::ranges::stable_sort(declarations, {}, KeyOf);
        return;
    }
    for (auto next = declarations.begin(); next != declarations.end(); ++next) {
        const Declaration moving = *next;
        auto at = next;
        // The strict comparison stops at an equal key, which keeps equals in order. The moving
        // entry was copied first because this shift overwrites its slot.
        for (; at != declarations.begin() && KeyOf(moving) < KeyOf(*std::prev(at)); --at) *at = *std::prev(at);
        *at = moving;
    }
}

// A small cache in front of `scopes`, indexed by node address; the shift drops low bits that say
// little about which node it is. When two nodes share a slot, the newer one takes it and the other
// is looked up again later. The cached pointers need the tables in `scopes` to stay where they are
// when more are added.
NameTables::Scope& ScopeTableOf(NameTables& tables, const SyntaxNode& scope) {
    const size_t slot = (reinterpret_cast<uintptr_t>(&scope) >> 4) % NameTables::kRecentScopes;
    auto& [node, table] = tables.recentScopes[slot];
    if (node != &scope) {
        node = &scope;
        table = &tables.scopes.FindOrAdd(scope);
    }
    return *table;
}

/// Those of the node's own blocks. The result lasts until the node gains a child.
std::span<const Declaration> DeclarationsOf(NameTables& tables, const SyntaxNode& scope) {
    NameTables::Scope& table = ScopeTableOf(tables, scope);
    if (table.childCount == scope.children.size()) return table.declarations;

    // Reads only the children added since the last call: with 5 of 8 counted, it visits the last
    // 3. This relies on children being appended, and a block is read as it stands when it is first
    // counted.
    for (const SyntaxNode* child : scope.children.subspan(table.childCount)) {
        if (child->Is(Symbol::kVar) || child->IsProcBlock()) CollectDeclarations(*child, *child, table.declarations);
    }
    table.childCount = scope.children.size();
    // New entries were appended in block order and the sort is stable, so entries with one key
    // stay in ascending `blockIndex`. The binary search in `FindDeclared` needs that.
    SortDeclarations(table.declarations);
    return table.declarations;
}

std::span<const Declaration> DeclarationsNamed(NameTables& tables, const SyntaxNode& scope, Symbol name,
                                               NameKind kind) {
    const bool isProc = kind == NameKind::kProc;
    // The flag answers for scopes without such a block before any table is made for them.
    if (!scope.flags.Has(isProc ? NodeFlag::kHasProcBlock : NodeFlag::kHasVarBlock)) return {};
    const std::span<const Declaration> declarations = DeclarationsOf(tables, scope);
    const std::pair key(name, isProc);
    // Most scopes declare a few names, which are quicker to pass in a row than to halve.
    constexpr size_t kShortTable = 8;
    if (declarations.size() > kShortTable) return std::ranges::equal_range(declarations, key, {}, KeyOf);
    const auto isNamed = [&](const Declaration& declaration) { return KeyOf(declaration) == key; };
    const auto first = std::ranges::find_if(declarations, isNamed);
    return {first, std::ranges::find_if_not(first, declarations.end(), isNamed)};
}

void WarnOfForwardUse(const Generation& compile, const SyntaxNode& use, const SyntaxNode& declaration) {
    const char* name = compile.lexer.GetSymbolName(declaration.symbol);
    // The second message only makes sense after the first, so it is left out when the first was
    // not issued.
    if (compile.report.Diagnostic(&use, Warning::kVarBeforeDef, "use of %s precedes its definition", name)) {
        compile.report.Diagnostic(&declaration, Warning::kVarBeforeDef, "definition is here");
    }
}

/// One walk outward from a node.
class ScopeWalk {
public:
    ScopeWalk(const Generation& compile, const SyntaxNode& start, Symbol name, LookupOptions options)
        : compile(compile), start(start), name(name), options(options) {}

    /// Ends the walk where it leaves the first proc, if nothing that it could still find would count, and looking for
    /// it would have no effect either: there is no built-in of this name whose use would be noted.
    void StopAtProc() { stopsAtProc = name > kLastPredefinedSymbol; }

    // Tries the start node itself first, then each scope outward. Without `allowGlobals` the walk
    // ends before it looks at the root.
    std::optional<FoundName> Find() {
        for (const SyntaxNode* scope = &start; scope && (options.allowGlobals || !scope->IsRoot());
             scope = Leave(*scope)) {
            // Comes after `Leave` has noted the proc, so the proc's own scope has already been
            // searched.
            if (stopsAtProc && proc) return std::nullopt;
            scope = PassStatements(*scope);
            // Set when the name was found outside the proc that the walk left, but below the root:
            // such a member is reached through that proc's `src`. Inside the proc `proc` is still
            // null, and a static initializer has no `src` to go through.
            const SyntaxNode* srcProc = options.allowGlobals && !throughStatic && !scope->IsRoot() ? proc : nullptr;
            if (SyntaxNode* declaration = FindDeclared(*scope)) {
                return FoundName{declaration, {}, ScopeKind(*scope), srcProc};
            }
            if (const std::optional<AccessStep> builtin = FindBuiltin(*scope)) {
                return FoundName{nullptr, *builtin, ScopeKind(*scope), srcProc};
            }
        }
        return std::nullopt;
    }

private:
    /// The root types, which hold built-ins, are the children of the root and `/atom/movable`.
    static constexpr uint32_t kDeepestRootType = 2;

    /// Whether the scope can give no name its meaning: it declares nothing, is no proc and no root type, and leads
    /// only to its parent. Most statements and operators of a proc's body are such.
    static bool SaysNothing(const SyntaxNode& scope) {
        // `Has` with several flags is true if one of them is set. The depth test also means that a
        // scope passed over has a parent, so `PassStatements` cannot run off the root.
        return !scope.flags.Has({NodeFlag::kHasVarBlock, NodeFlag::kHasProcBlock, NodeFlag::kHasParentLink}) &&
               scope.depth > kDeepestRootType;
    }

    /// Leaves, one after another, the scopes that say nothing, as `Leave` would, and gives the first that may.
    const SyntaxNode* PassStatements(const SyntaxNode& scope) {
        const SyntaxNode* next = &scope;
        while (SaysNothing(*next)) {
            const SyntaxNode* outer = next->parent;
            // Must note the same things as `Leave`, or a name in a static initializer would be
            // treated as if it could use the proc's `src`.
            if (outer->Is(Symbol::kStatic) || outer->Is(Symbol::kGlobal)) throughStatic = true;
            branch = next;
            next = outer;
        }
        return next;
    }

    const SyntaxNode* Leave(const SyntaxNode& scope) {
        // Keeps the first proc that is left; procs further out do not replace it.
        if (!proc && scope.IsProcDefinition()) proc = &scope;
        const SyntaxNode* outer = compile.tree.GetParentType(scope);
        // A parent type can be somewhere other than the node above. There is then no child that
        // the walk came from, and the order of blocks means nothing, so `branch` is null.
        branch = outer == scope.parent ? &scope : nullptr;
        if (branch && outer && (outer->Is(Symbol::kStatic) || outer->Is(Symbol::kGlobal))) throughStatic = true;
        return outer;
    }

    DeclarationScope ScopeKind(const SyntaxNode& scope) const {
        if (scope.IsRoot()) return DeclarationScope::kGlobal;
        // Once a proc has been left, what lies further out counts as the type's, even if that is
        // inside another proc.
        return !proc && FindEnclosingProc(scope) ? DeclarationScope::kProc : DeclarationScope::kType;
    }

    /// The nearest declaration in an earlier block, else the first in any other.
    SyntaxNode* FindDeclared(const SyntaxNode& scope) const {
        if (!scope.flags.Has(options.kind == NameKind::kProc ? NodeFlag::kHasProcBlock : NodeFlag::kHasVarBlock))
            return nullptr;
        const std::span<const Declaration> candidates = DeclarationsNamed(compile.names, scope, name, options.kind);
        // Blocks before the branch end up in front of `later`. With declarations in blocks 2, 5
        // and 9 and a branch at 7, `later` points to 9 and the one in 5 is returned. A null branch
        // counts as 0, so nothing is earlier. The branch's own block is not earlier either and is
        // left to the search below.
        const auto later =
            std::ranges::lower_bound(candidates, branch ? branch->index : 0, {}, &Declaration::blockIndex);
        if (later != candidates.begin()) return std::prev(later)->node;

        // `excluded` is the declaration being resolved, which must not be found as its own earlier
        // definition.
        const auto first =
            std::ranges::find_if(candidates, [&](const Declaration& d) { return d.node != options.excluded; });
        if (first == candidates.end()) return nullptr;
        if (options.acceptForward) {
            if (options.kind == NameKind::kVar && branch && IsForwardReference(start, *first->node))
                WarnOfForwardUse(compile, start, *first->node);
            return first->node;
        }
        // Of two declarations side by side, only the second is the duplicate.
        const bool isFromBlock = branch && (branch->Is(Symbol::kVar) || branch->IsProcBlock());
        // With `x` declared in blocks 3 and 6, resolving the one in 3 gives nothing here, while
        // resolving the one in 6 has already returned the one in 3 above.
        if (isFromBlock && first->blockIndex > branch->index) return nullptr;
        return branch && IsForwardReference(start, *first->node) ? nullptr : first->node;
    }

    std::optional<AccessStep> FindBuiltin(const SyntaxNode& scope) const {
        // Built-ins have predefined names only, so a project's own names skip the table searches.
        if (name > kLastPredefinedSymbol) return std::nullopt;
        if (scope.IsRoot()) return UseBuiltin(compile, BuiltinOwner::kGlobal, name, options.kind);
        // A static initializer does not get the names of the proc body, such as `usr` and `args`.
        if (scope.IsProcDefinition() && !throughStatic) {
            // The type of `src` depends on the proc's place in the tree, so its step is made from
            // the scope and not taken from the table.
            if (name == Symbol::kSrc && options.kind == NameKind::kVar) return SrcStep(compile, scope);
            return UseBuiltin(compile, BuiltinOwner::kProc, name, options.kind);
        }
        const std::optional<BuiltinOwner> owner = BuiltinOwnerOf(compile.tree.types, scope);
        return owner ? UseBuiltin(compile, *owner, name, options.kind) : std::nullopt;
    }

    const Generation& compile;
    const SyntaxNode& start;
    Symbol name;
    LookupOptions options;
    const SyntaxNode* branch = nullptr;  ///< The child of the current scope that the walk came from.
    const SyntaxNode* proc = nullptr;    ///< The proc that the walk has left.
    bool throughStatic = false;
    bool stopsAtProc = false;
};

// Looks for a definition that the node would repeat. The node itself is excluded and later
// declarations are not accepted, so only something earlier, or a built-in, can be reported.
EarlierDefinition ResolveDeclaration(const Generation& compile, const SyntaxNode& node, NameKind kind,
                                     DeclarationScope scope) {
    const LookupOptions options{kind, scope == DeclarationScope::kGlobal, false, &node};
    ScopeWalk walk(compile, node, node.symbol, options);
    // A declaration of a proc's own can only clash with another of the same proc.
    if (scope == DeclarationScope::kProc) walk.StopAtProc();
    const std::optional<FoundName> found = walk.Find();
    // A find in another kind of scope is hidden, not repeated: a proc's own var may have the name
    // of a var of the type.
    if (!found || found->scope != scope) return {};
    if (!found->declaration) return {.found = true, .flags = found->builtin.flags};
    // The flags of an unresolved declaration cannot be given yet, so the caller gets the node and
    // `notReady`.
    if (!found->declaration->IsResolved()) return {.notReady = true, .node = found->declaration, .flags = {}};
    return {.found = true, .node = found->declaration, .flags = DeclarationStep(compile, *found->declaration).flags};
}

/// Enters the members of the type and of every type below it. A type's own member outranks those of its subtypes.
void EnterMembers(NameTables& tables, SyntaxTree& tree, const SyntaxNode& type) {
    for (const Declaration& declaration :
         type.IsRoot() ? std::span<const Declaration>() : DeclarationsOf(tables, type)) {
        auto& byType = (declaration.isProc ? tables.memberProcs : tables.memberVars)[declaration.name];
        // Overwrites what a subtype may have entered here, while `emplace` leaves an ancestor's
        // entry alone. The climb can stop at the first ancestor that has one, because whoever
        // entered it also filled those above. If `/mob/a` and `/mob/b` both declare `hp` and
        // `/mob` does not, `/mob` keeps the one from the type visited first.
        byType[&type] = declaration.node;
        const SyntaxNode* ancestor = tree.GetParentType(type);
        while (ancestor && byType.emplace(ancestor, declaration.node).second) ancestor = tree.GetParentType(*ancestor);
    }
    for (const SyntaxNode* child : type.children) {
        // Goes into types only; blocks and procs have another node as their enclosing type.
        if (!child->children.empty() && &child->GetEnclosingType() == child) EnterMembers(tables, tree, *child);
    }
}

bool IsAssignmentOf(const SyntaxNode& node, Symbol name) {
    const TypePath* target = node.Is(Symbol::kAssign) ? node.children[0]->GetPathLiteral() : nullptr;
    return target && target->Is(name);
}

}  // namespace

// Empties the member tables and marks them unfilled; the next `FindMemberInSubtypes` fills them
// from the tree as it is then. The tables per scope are left alone, as they take in new children
// themselves.
void BuildDeclarationTables(NameTables& tables) {
    tables.memberVars.clear();
    tables.memberProcs.clear();
    tables.hasMembers = false;
}

std::optional<FoundName> LookupName(const Generation& compile, const SyntaxNode& start, Symbol name,
                                    LookupOptions options) {
    if (IsSettingName(start)) {
        // Any other name is found as usual, for the code generator to say why it cannot be set.
        const std::optional<AccessStep> setting = UseBuiltin(compile, BuiltinOwner::kSetBlock, name, options.kind);
        if (setting) return FoundName{nullptr, *setting, DeclarationScope::kProc};
    }
    return ScopeWalk(compile, start, name, options).Find();
}

// True for the left side of an assignment in a `set` block. In `set name = "x"`, `name` is child 0
// of the assignment, whose parent is `set`; the value is child 1 and is looked up normally. The
// depth test comes before the two parent steps so that both exist.
bool IsSettingName(const SyntaxNode& node) {
    return node.index == 0 && node.depth >= 2 && node.parent->parent->Is(Symbol::kSet);
}

std::optional<AccessStep> FindBuiltinOfAnyType(const Generation& compile, Symbol name, NameKind kind) {
    using enum BuiltinOwner;
    // The order decides which built-in is noted as used when several owners have the name. A mob
    // also answers for movable, image, atom and datum, so those are not listed.
    for (const BuiltinOwner owner : {kMob, kTurf, kClient, kSavefile, kList, kWorld, kSettingVars}) {
        if (const std::optional<AccessStep> builtin = UseBuiltin(compile, owner, name, kind)) return builtin;
    }
    return std::nullopt;
}

SyntaxNode* FindMemberInSubtypes(const Generation& compile, const SyntaxNode& type, Symbol name, NameKind kind) {
    NameTables& tables = compile.names;
    // Fills the tables on the first call only. Members declared later are not seen until
    // `BuildDeclarationTables` resets the flag.
    if (!std::exchange(tables.hasMembers, true)) EnterMembers(tables, compile.tree, compile.tree.root);
    const NameTables::Members& members = kind == NameKind::kProc ? tables.memberProcs : tables.memberVars;
    const auto byType = members.find(name);
    if (byType == members.end()) return nullptr;
    const auto member = byType->second.find(&type);
    return member == byType->second.end() ? nullptr : member->second;
}

// Climbs from both nodes until they are children of one parent, then compares their positions. At
// equal depth the use climbs first and the declaration follows on the next turn, which keeps them
// level.
bool IsForwardReference(const SyntaxNode& use, const SyntaxNode& declaration) {
    const SyntaxNode* useBranch = &use;
    const SyntaxNode* declarationBranch = &declaration;
    while (useBranch->parent != declarationBranch->parent) {
        if (useBranch->depth < declarationBranch->depth) {
            declarationBranch = declarationBranch->parent;
        } else {
            useBranch = useBranch->parent;
        }
    }
    // Equal indexes mean both lie in one branch, as when one node contains the other; that is not
    // a forward reference.
    if (useBranch->index >= declarationBranch->index) return false;

    // Order matters in procs and within one block. In a type it only does for `name = value`.
    for (const SyntaxNode* scope = useBranch->parent; scope; scope = scope->parent) {
        if (scope->IsProcDefinition() || scope->IsProcBlock() || scope->Is(Symbol::kVar)) return true;
    }
    return useBranch->Is(Symbol::kAssign) && !useBranch->parent->IsRoot();
}

EarlierDefinition ResolveProcDeclaration(const Generation& compile, const SyntaxNode& proc) {
    return ResolveDeclaration(compile, proc, NameKind::kProc, ProcKind(proc));
}

EarlierDefinition ResolveVarDeclaration(const Generation& compile, const SyntaxNode& var) {
    return ResolveDeclaration(compile, var, NameKind::kVar, VarScopeKind(var));
}

// A built-in has no node, so finding one gives null, just as finding nothing does.
SyntaxNode* ResolveAs(const Generation& compile, const SyntaxNode& scope, Symbol name) {
    const std::optional<FoundName> found = LookupName(compile, scope, name, {});
    return found ? found->declaration : nullptr;
}

std::optional<AccessStep> LookupVarOfType(const Generation& compile, Symbol name, const SyntaxNode& type) {
    const std::optional<FoundName> found = LookupName(compile, type, name, {.allowGlobals = false});
    // An unresolved declaration gives nothing, since its step cannot be made yet; the walk does
    // not go on to look for another.
    if (!found || (found->declaration && !found->declaration->IsResolved())) return std::nullopt;
    return found->declaration ? DeclarationStep(compile, *found->declaration) : found->builtin;
}

std::optional<AccessStep> LookupBuiltinVar(const Generation& compile, const SyntaxNode& scope, Symbol name) {
    // A declaration hides the built-in var of its name, but the loop still goes on to try a
    // built-in proc.
    for (const NameKind kind : {NameKind::kVar, NameKind::kProc}) {
        const std::optional<FoundName> found = LookupName(compile, scope, name, {.kind = kind});
        if (found && !found->declaration) return found->builtin;
    }
    return std::nullopt;
}

// Searches the type and then its parents. Within one type a definition placed directly under it
// outranks one in a `proc` block, and of several the last counts.
SyntaxNode* FindProcDefinition(const Generation& compile, const SyntaxNode& type, Symbol name) {
    for (const SyntaxNode* scope = &type; scope && !scope->IsRoot(); scope = compile.tree.GetParentType(*scope)) {
        SyntaxNode* override = compile.tree.FindLastChild(*scope, name);
        if (override && override->IsProcDefinition()) return override;
        const std::span<const Declaration> declared = DeclarationsNamed(compile.names, *scope, name, NameKind::kProc);
        if (!declared.empty()) return declared.back().node;
    }
    return nullptr;
}

SyntaxNode* FindDeclaration(const Generation& compile, const SyntaxNode& type, Symbol name) {
    for (const SyntaxNode* scope = &type; scope && !scope->IsRoot(); scope = compile.tree.GetParentType(*scope)) {
        // Searches backward because the last assignment in a type is the one that holds. It also
        // outranks a declaration in the same type, and one in a nearer type outranks both in a
        // parent. Procs are tried only when no var matches anywhere up the chain.
        const auto assignment = std::find_if(scope->children.rbegin(), scope->children.rend(),
                                             [&](const SyntaxNode* child) { return IsAssignmentOf(*child, name); });
        if (assignment != scope->children.rend()) return *assignment;
        const std::span<const Declaration> declared = DeclarationsNamed(compile.names, *scope, name, NameKind::kVar);
        if (!declared.empty()) return declared.back().node;
    }
    return FindProcDefinition(compile, type, name);
}

}  // namespace orvak::builder
