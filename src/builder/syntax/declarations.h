#pragma once

#include <cstdint>

#include "builder/syntax/syntax_node.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/containers/flags.h"
#include "utils/containers/small_array.h"

namespace orvak::builder {

/// How a var or proc was declared, what it can hold, and how a step of an access path was found.
enum class VarFlag : uint32_t {
    kGlobal = 0x1,   ///< `global`, `static` or `const`, or declared under the root.
    kBuiltin = 0x2,  ///< A step whose id is a fixed name or a special variable code.
    kClient = 0x4,
    kSavefile = 0x8,
    kList = 0x10,
    kMob = 0x20,
    kObj = 0x40,
    kTurf = 0x80,
    kArea = 0x100,
    kUnderProcBlock = 0x200,
    kArgument = 0x400,
    kWorld = 0x800,
    kGlobalProc = 0x1000,
    kProc = 0x2000,
    kVerb = 0x4000,
    kDatum = 0x8000,
    kSearched = 0x10000,  ///< A step that was found with `:`.
    kConst = 0x20000,     ///< `const`, or a built-in var that code may not assign.
    kTmp = 0x40000,       ///< `tmp`, or a built-in var that is not saved.
    kDisplayList = 0x80000,
    kLeftValue = 0x100000,  ///< The step `$loc`: the value to the left of a member operator.
    kFinal = 0x200000,
};

using VarFlags = Flags<VarFlag>;

inline constexpr VarFlags kMovableFlags{VarFlag::kMob, VarFlag::kObj};
inline constexpr VarFlags kAtomFlags{VarFlag::kMob, VarFlag::kObj, VarFlag::kTurf, VarFlag::kArea};
inline constexpr VarFlags kAnyProcFlags{VarFlag::kGlobalProc, VarFlag::kProc, VarFlag::kVerb};

enum class DeclarationScope : uint8_t { kNone, kGlobal, kType, kProc };

/// The names of a declared type, which stay inline unless the path is long.
using DeclaredPath = SmallArray<Symbol>;

/// What the nodes between `var`, `proc` or `verb` and a name say.
struct DeclaredType {
    VarFlags flags;
    DeclaredPath path;           ///< Absolute; just "/" when no type is named.
    SyntaxNode* type = nullptr;  ///< What the path names, if anything. `DeclFlags` leaves it null.
};

/// Of a var: its modifiers and type, whether it is a list, and the kind of its type.
DeclaredType VarTypeFlags(SyntaxTree& tree, const SyntaxNode& var);

/// Of a proc definition: which kind of proc it is, its modifiers, and the type that it returns.
DeclaredType ProcTypeFlags(SyntaxTree& tree, const SyntaxNode& proc);

/// The modifiers and type path written from the nearest `var` (with `isProc`, `proc` or `verb`) down to `node` itself.
DeclaredType DeclFlags(const SyntaxNode& node, bool isProc);

/// The flags of a var's modifiers alone, without a look at its type.
VarFlags VarModifiers(const SyntaxNode& var);

inline bool IsConstVarDecl(const SyntaxNode& var) {
    return VarModifiers(var).Has(VarFlag::kConst);
}

inline bool IsGlobalVarDecl(const SyntaxNode& var) {
    return VarModifiers(var).Has(VarFlag::kGlobal);
}

inline bool IsTmpVarDecl(const SyntaxNode& var) {
    return VarModifiers(var).Has(VarFlag::kTmp);
}

/// What a var of this type holds; nothing for null.
VarFlags TypeKindFlags(SyntaxTree& tree, const SyntaxNode* type);

DeclarationScope VarScopeKind(const SyntaxNode& node);

/// `kGlobal` or `kType`, by where the nearest `proc` or `verb` block stands, or else the node itself.
DeclarationScope ProcKind(const SyntaxNode& node);

/// The proc definition that the node is or lies in; null when there is none.
SyntaxNode* FindEnclosingProc(const SyntaxNode& node);

/// Whether a node below `var` declares a var, rather than being a part of a type path.
bool HasNoNamedChildren(const SyntaxNode& node);

/// Whether the node stands below `var` and declares a var.
bool IsVarLeaf(const SyntaxNode& node);

/// Whether the node lies in a proc and not in the declaration of one of its static vars.
bool InProcBody(const SyntaxNode& node);

/// `/turf`, what derives from it, and what it derives from.
bool MayBeTurfType(SyntaxTree& tree, const SyntaxNode& type);

bool IsValidProcName(Symbol name);
bool IsValidVarName(Symbol name);

}  // namespace orvak::builder
