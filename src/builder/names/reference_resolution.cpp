// From a path as the source writes it to an access path.

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "builder/names/access_paths.h"
#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_tree.h"
#include "world_format/code/fixed_names.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kGlobalVarsVersion = 512;

// A path that is kNotReady has to be tried again once more of the tree is resolved. For kUnknown,
// ResolveReference still has to choose between a type path and an undefined name.
enum class Outcome { kBound, kNotReady, kUnknown };

AccessStep SpecialStep(VarCode code) {
    return {ToUnderlying(code), VarFlag::kBuiltin};
}

// The path of a call is either the literal of the call node itself or its anonymous first child. A
// later child does not count as called.
bool IsCalled(const SyntaxNode& node) {
    if (node.Is(Symbol::kInvoke)) return true;
    return node.IsAnonymous() && node.index == 0 && node.parent->Is(Symbol::kInvoke);
}

/// For the `name` of `/type{name = value}`, the node that holds the type.
const SyntaxNode* ModifiedTypeOf(const SyntaxNode& node) {
    // Only the left side of the assignment names a member of the type. The value, at index 1, is
    // bound like any other path.
    if (node.index != 0 || !node.parent->Is(Symbol::kAssign)) return nullptr;
    const SyntaxNode* holder = node.parent->parent;
    return holder->IsAnonymous() && holder->GetPathLiteral() ? holder : nullptr;
}

// Gives the type of a built-in's result, which no declaration in the tree states; null when
// nothing is known. The range test relies on the order of the `Symbol` enumerators.
SyntaxNode* BuiltinResultType(const RootTypes& types, Symbol builtin) {
    using enum Symbol;
    constexpr Symbol kListResults[] = {kView,       kOview,   kViewers,   kOviewers, kHearers, kOhearers,
                                       kRange,      kOrange,  kBlock,     kList,     kNewlist, kParams2list,
                                       kIconStates, kRgb2num, kSplittext, kTypesof,  kBounds,  kObounds};
    if (std::ranges::count(kListResults, builtin) > 0) return types.list;
    if (IsSymbolBetween(builtin, kGetStep, kGetStepRand)) return types.turf;
    return builtin == kImage ? types.image : nullptr;
}

// Looks at the whole subtree, since a resolved node may still have unresolved nodes below it.
bool IsWhollyResolved(const SyntaxNode& node) {
    return node.IsResolved() &&
           std::ranges::all_of(node.children, [](auto* child) { return IsWhollyResolved(*child); });
}

/// `vars` at the root is declared by its first use: `var/const/list/vars = (global vars)`.
void DeclareGlobalVars(SyntaxTree& tree) {
    SyntaxNode* node = &tree.root;
    for (const Symbol symbol : {Symbol::kVar, Symbol::kConst, Symbol::kList, Symbol::kVars, Symbol::kNone,
                                Symbol::kAssign, Symbol::kNone, Symbol::kGlobalVars}) {
        // Each new node becomes the parent of the next, so the list of symbols grows one branch
        // downward and not eight children of the root.
        node = &tree.AddChild(*node, symbol, {});
    }
}

/// Binds the names of one path, from left to right.
class PathBinder {
public:
    PathBinder(const Generation& compile, const SyntaxNode& node)
        : compile(compile),
          node(node),
          rest(node.literal.Path()->ids),
          isCalled(IsCalled(node)),
          steps(std::exchange(compile.names.bindingSteps, {})) {
        // The borrowed buffer may still hold the steps of the path bound before; clearing it keeps
        // its capacity.
        steps.clear();
    }
    // Gives the buffer back for the next path, so a span from `Steps()` must not be used after the
    // binder is gone. Copying is deleted because two binders would otherwise both return a buffer.
    ~PathBinder() { compile.names.bindingSteps = std::move(steps); }
    PathBinder(const PathBinder&) = delete;
    PathBinder& operator=(const PathBinder&) = delete;

    Outcome Bind() {
        Outcome outcome = BindStart();
        while (outcome == Outcome::kBound && !rest.empty()) outcome = BindMember();
        // Past this check `steps` is not empty: each way through BindStart that returns kBound has
        // pushed a step, and `back()` below relies on that.
        if (outcome != Outcome::kBound) return outcome;
        // Code may name the type of the last step, as in `x = new`.
        const SyntaxNode* type = steps.back().type;
        return !type || type->IsRoot() || type->IsResolved() ? Outcome::kBound : Outcome::kNotReady;
    }

    std::span<const AccessStep> Steps() const { return steps; }
    bool Calls() const { return isCalled; }
    bool ReadsType() const { return readsType; }

private:
    // Gives kNone at the end of the path, so a separator with no name after it ends as kUnknown in
    // BindMember.
    Symbol Take() {
        if (rest.empty()) return Symbol::kNone;
        return std::exchange(rest, rest.subspan(1))[0];
    }

    /// Of the name just taken.
    NameKind KindOfName() const { return isCalled && rest.empty() ? NameKind::kProc : NameKind::kVar; }

    // Handles whatever the path begins with and leaves at least one step behind; BindMember then
    // takes the rest in pairs of separator and name.
    Outcome BindStart() {
        const Symbol first = Take();
        if (first == Symbol::kPathDot) return BindDots();
        if (first == Symbol::kPathLeftValue) return BindLeftValue();
        if (IsPathOperator(first)) return Outcome::kUnknown;
        // `global.name` starts the lookup at the root, which passes over locals and members of the
        // same name. With fewer than two symbols after it, `global` is looked up as an ordinary
        // name.
        if (first == Symbol::kGlobal && rest.size() >= 2 &&
            (rest[0] == Symbol::kPathDot || rest[0] == Symbol::kPathColon)) {
            Take();
            return BindFirstName(compile.tree.root, Take());
        }
        if (first == Symbol::kExpanding && rest.empty() && node.FindAncestorWithSymbol(Symbol::kIn) &&
            node.FindAncestorWithSymbol(Symbol::kArg)) {
            return Add(SpecialStep(VarCode::kExpanding));
        }
        // The left side in `/type{name = value}` is a member of that type and not a name seen from
        // the code around it, so globals are left out.
        const SyntaxNode* holder = ModifiedTypeOf(node);
        if (!holder) return BindFirstName(node, first);

        const SyntaxNode* type = compile.tree.GetValueType(*holder);
        if (!type) compile.report.Error(holder, "undefined type");
        return type ? Add(LookupName(compile, *type, first, {.allowGlobals = false})) : Outcome::kUnknown;
    }

    /// `.`, `.()` and `..()`.
    Outcome BindDots() {
        if (rest.empty()) {
            return Add(isCalled ? AccessStep{FixedName::kCall, {VarFlag::kBuiltin, VarFlag::kVerb}}
                                : SpecialStep(VarCode::kDot));
        }
        if (Take() != Symbol::kPathDot || !rest.empty()) return Outcome::kUnknown;
        // After this error the path still binds as the parent call, so ResolveReference does not
        // count it as undefined as well.
        if (!isCalled) compile.report.Error(&node, ".. is not a var");
        return Add(AccessStep{FixedName::kCall, {VarFlag::kBuiltin, VarFlag::kProc}});
    }

    Outcome BindFirstName(const SyntaxNode& start, Symbol name) {
        const LookupOptions options{.kind = KindOfName()};
        std::optional<FoundName> found = LookupName(compile, start, name, options);
        // A var called `vars` that is found in a nearer scope is used as it stands. Otherwise the
        // global one is meant: it is declared if the root has none yet, and the second lookup then
        // finds the new declaration.
        if (name == Symbol::kVars && options.kind == NameKind::kVar &&
            (!found || found->scope == DeclarationScope::kGlobal)) {
            compile.database.RequireServer(kGlobalVarsVersion);
            if (!found) DeclareGlobalVars(compile.tree);
            found = LookupName(compile, start, name, options);
        }
        // A member used by its bare name inside a proc of its type is reached through `src`, so
        // the path gets two steps: first `src`, then the member.
        if (found && found->srcProc) steps.push_back(SrcStep(compile, *found->srcProc));
        return Add(found);
    }

    // Binds a path whose first value is the expression to the left of a member operator. That
    // value becomes a kChainObject step, and its type is worked out from the left operand as far
    // as it is known.
    Outcome BindLeftValue() {
        const SyntaxNode* memberOperator = FindMemberOperator(node);
        if (!memberOperator) return Outcome::kUnknown;
        steps.push_back({ToUnderlying(VarCode::kChainObject), VarFlag::kLeftValue});
        const bool isScope = memberOperator->Is(Symbol::kScope);
        if (const SyntaxNode* named = isScope ? ResolveStaticPath(compile, *memberOperator->children[0]) : nullptr) {
            return BindStaticType(*named);
        }

        const SyntaxNode* left = FindLeftValue(node);
        // This guess from the symbol of the operand stands unless the operand has an access path
        // of its own, which replaces it below.
        scope = BuiltinResultType(compile.tree.types, left->symbol);
        const bool isCall = left->Is(Symbol::kInvoke);
        if (isCall && !left->HasLiteral()) left = left->children[0];
        if (!left->GetPathLiteral()) return Outcome::kBound;
        if (!left->IsResolved()) return Outcome::kNotReady;
        if (const AccessPath* path = GetAccessPath(compile.names, *left)) {
            const AccessStep& last = path->back();
            // The root says nothing about the value when it comes from a call, from `::` or from a
            // searched member. The scope is then null, which lets BindMember look through all
            // types.
            const bool isUntyped =
                !last.type || (last.type->IsRoot() && (isCall || isScope || last.flags.Has(VarFlag::kSearched)));
            holdsList = last.flags.Has(VarFlag::kList);
            scope = isUntyped ? nullptr : last.type;
        }
        return Outcome::kBound;
    }

    // For `type::name`. A proc on the left leaves `scope` null, so its members are looked for
    // without a known type.
    Outcome BindStaticType(const SyntaxNode& named) {
        if (named.IsProcDefinition()) return Outcome::kBound;
        scope = &named;
        readsType = true;
        // The value of `type::name` is taken from the line that sets it.
        const SyntaxNode* setting = FindDeclaration(compile, named, rest.empty() ? Symbol::kNone : rest.back());
        const bool mustWait = setting && setting->Is(Symbol::kAssign) && !IsWhollyResolved(*setting);
        return mustWait ? Outcome::kNotReady : Outcome::kBound;
    }

    // Tries the likeliest places first: the known type, then declared members of any type, then
    // built-ins of any type, and last the built-ins of lists if the value is a left operand.
    Outcome BindMember() {
        const Symbol separator = Take();
        const Symbol name = Take();
        if (name == Symbol::kNone || IsPathOperator(name)) return Outcome::kUnknown;
        if (separator == Symbol::kPathSlash) return NarrowType(name);
        if (separator != Symbol::kPathDot && separator != Symbol::kPathColon && separator != Symbol::kScope)
            return Outcome::kUnknown;

        // Has to be read before Add pushes the next step, as only the first member after the left
        // operand gets this treatment.
        const bool followsLeftValue = steps.back().flags.Has(VarFlag::kLeftValue);
        // A type that was itself only guessed at says little about the members of the value.
        const bool mayBeAnyType = !scope || searches || (followsLeftValue && separator == Symbol::kPathColon);
        // Set before the lookups because FindMember and Add both read it, and it stays set to the
        // end of the path. In `a:b.c` with a typed `a`, `b` is sought in that type and its
        // subtypes; for `c`, any type will do.
        searches = mayBeAnyType || separator == Symbol::kPathColon;

        std::optional<FoundName> found = FindMember(name);
        if (!found && mayBeAnyType)
            found = Declared(FindMemberInSubtypes(compile, compile.tree.root, name, KindOfName()));
        if (!found && searches) found = Builtin(FindBuiltinOfAnyType(compile, name, KindOfName()));
        if (!found && followsLeftValue) found = Builtin(UseBuiltin(compile, BuiltinOwner::kList, name, KindOfName()));
        return Add(found);
    }

    /// By what is known of the value's type.
    std::optional<FoundName> FindMember(Symbol name) const {
        const NameKind kind = KindOfName();
        // List built-ins come first for a list, because `scope` may also be set and could have a
        // member of the same name.
        std::optional<FoundName> found =
            holdsList ? Builtin(UseBuiltin(compile, BuiltinOwner::kList, name, kind)) : std::nullopt;
        if (!found && scope) found = LookupName(compile, *scope, name, {.kind = kind, .allowGlobals = false});
        if (!found && scope && searches) found = Declared(FindMemberInSubtypes(compile, *scope, name, kind));
        return found;
    }

    /// `usr/player.score` takes `usr` for one of its subtypes.
    Outcome NarrowType(Symbol name) {
        // The child must be a type in its own right, that is, its own enclosing type; other
        // children of the scope are refused.
        SyntaxNode* subtype = scope ? compile.tree.FindChild(*scope, name) : nullptr;
        if (!subtype || &subtype->GetEnclosingType() != subtype) return Outcome::kUnknown;
        // Changes the last step in place and adds none: `usr/player.score` has two steps, `usr`
        // with the narrower type and `score`.
        scope = steps.back().type = subtype;
        steps.back().flags |= TypeKindFlags(compile.tree, subtype);
        return Outcome::kBound;
    }

    static std::optional<FoundName> Declared(SyntaxNode* declaration) {
        return declaration ? std::optional(FoundName{declaration, {}}) : std::nullopt;
    }

    static std::optional<FoundName> Builtin(const std::optional<AccessStep>& builtin) {
        return builtin ? std::optional(FoundName{nullptr, *builtin}) : std::nullopt;
    }

    Outcome Add(const std::optional<FoundName>& found) {
        if (!found) return Outcome::kUnknown;
        const SyntaxNode* declaration = found->declaration;
        if (!declaration) return Add(found->builtin);
        // An unresolved declaration has no usable cell yet, so this test must come before the one
        // on the kind of the cell.
        if (!declaration->IsResolved()) return Outcome::kNotReady;
        if (declaration->cell.kind != ValueKind::kVarDef && declaration->cell.kind != ValueKind::kProc)
            return Outcome::kUnknown;

        AccessStep step = DeclarationStep(compile, *declaration);
        // The value may well be of another type, which stores a var of this name in another way.
        if (searches) step.flags.Clear({VarFlag::kGlobal, VarFlag::kConst});
        // A declaration without a type names one that does not exist. Its path is worked out again
        // here only for the text of the message.
        if (step.type) return Add(step);
        const DeclaredType declared = declaration->IsProcDefinition() ? ProcTypeFlags(compile.tree, *declaration)
                                                                      : VarTypeFlags(compile.tree, *declaration);
        compile.report.Error(&node, "undefined type: %s", PathToText(compile.lexer, declared.path).c_str());
        return Outcome::kUnknown;
    }

    // Every member step passes through here, so that `scope` and `holdsList` describe the value
    // that the next member is taken from. A built-in may have a null type, and the next member is
    // then looked for in any type.
    Outcome Add(AccessStep step) {
        step.flags.Set(VarFlag::kSearched, searches);
        steps.push_back(step);
        scope = step.type;
        holdsList = step.flags.Has(VarFlag::kList);
        return Outcome::kBound;
    }

    const Generation& compile;
    const SyntaxNode& node;
    // What is still to be taken. KindOfName depends on its being empty exactly when the last name
    // has been taken.
    SymbolSpan rest;
    bool isCalled;
    std::vector<AccessStep> steps;  ///< Borrowed from the name tables.

    // What is known of the value reached so far.
    const SyntaxNode* scope = nullptr;
    bool holdsList = false;
    bool searches = false;   ///< From a `:` on, members of subtypes count too.
    bool readsType = false;  ///< It is `type::name`.
};

bool IsTypePath(const TypePath& path) {
    return IsSymbolBetween(path.ids[0], Symbol::kPathDot, Symbol::kPathColon);
}

}  // namespace

// The node must have a path literal with at least one symbol. A leading `/` makes it a type path
// without any lookup.
ResolvedReference ResolveReference(const Generation& compile, const SyntaxNode& node) {
    const TypePath& path = *node.literal.Path();
    if (path.ids[0] == Symbol::kPathSlash) return {ReferenceStatus::kTypePath};

    PathBinder binder(compile, node);
    switch (binder.Bind()) {
        case Outcome::kNotReady: return {ReferenceStatus::kNotReady};
        case Outcome::kUnknown:
            // A path that starts with one of these operators can be a type path too, so failing to
            // bind it is not yet an undefined name.
            if (IsTypePath(path)) return {ReferenceStatus::kTypePath};
            if (binder.ReadsType()) return {ReferenceStatus::kUndefinedTypeMember};
            return {binder.Calls() ? ReferenceStatus::kUndefinedProc : ReferenceStatus::kUndefinedVar};
        case Outcome::kBound: break;
    }
    // Interned while `binder` still lives, as the steps are in its borrowed buffer.
    const AccessPathId id = compile.names.accessPaths.Intern(binder.Steps());
    return {id == kNoId ? ReferenceStatus::kTooManyVars : ReferenceStatus::kResolved, id};
}

}  // namespace orvak::builder
