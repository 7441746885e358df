/*
 * Gives the literal or name in a syntax node its value cell. `ResolveLiteral` picks the way by the
 * kind of literal, and names go through `PathCell`, which tries a var reference first, then a type
 * or proc path, and only then complains. No result means that something named is not ready and the
 * node must be tried again later. `kNothing`, by contrast, is a final answer: the node is done but
 * has no value of its own.
 */
#include "builder/definitions/literals.h"

#include <bit>

#include "builder/codegen/expressions/constant_evaluation.h"
#include "builder/database/compile_options.h"
#include "builder/database/definition_ops.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/access_paths.h"
#include "builder/names/constants.h"
#include "builder/names/name_lookup.h"
#include "utils/numbers/conversions.h"

namespace orvak::builder {
namespace {

constexpr ValueCell kNothing;

ValueCell NumberCell(float number) {
    // Clamping makes the comparison fail for whatever 16 bits cannot hold exactly. 3 becomes an
    // integer, while 2.5, -1 and 70000 (clamped to 65535) are stored as the bits of the float.
    const uint16_t whole = FloatToU16Clamped(number);
    if (whole == number) return {whole, ValueKind::kInteger};
    return {std::bit_cast<uint32_t>(number), ValueKind::kFloat};
}

ValueCell FileCell(const Generation& compile, const SyntaxNode& node) {
    const ResolvedResource file = compile.resources.Resolve(node.literal.Text(), node.position.File());
    if (file.value.IsNull()) {
        if (file.message) compile.report.Error(&node, "%s", file.message);
        // The mistake has been told once; every further use of the name would only add "invalid expression".
        return {kNoId, ValueKind::kFile};
    }
    if (file.message) compile.report.Diagnostic(&node, Warning::kBadCacheFile, "%s", file.message);
    return {file.value.datum, ValueKind::kFile};
}

// Nothing comes back for a malformed statement. An unknown var name still gives a pair, with
// `kNoId` as its key, so the caller can drop that one edit and read on.
std::optional<KeyedValue> ReadVarOverride(const Generation& compile, const SyntaxNode& statement) {
    if (!statement.Is(Symbol::kAssign) || statement.children.size() != 2) {
        compile.report.Error(&statement, "expected assignment");
        return std::nullopt;
    }
    const SyntaxNode& var = statement.children[0]->FollowAlias();
    const AccessPath* path = GetAccessPath(compile.names, var);
    if (!path || path->size() != 1) {
        compile.report.BadValueError(&var, ValueKind::kVarRef);
        return std::nullopt;
    }
    const StringId name = VarNameOf(compile, var);
    if (name == kNoId) compile.report.Diagnostic(&var, Warning::kUnknownVar, "unknown var name");
    return KeyedValue{name, ExpectConstant(compile, *statement.children[1]).value_or(kNullValue)};
}

/// `/obj{name = "x"}`.
ValueCell ModifiedTypeCell(const Generation& compile, const SyntaxNode& node, const SyntaxNode& type) {
    MapPop pop{CellConstant(type).value_or(kNullValue)};
    if (pop.type.IsNull()) compile.report.Error(&node, "not a prototype");
    for (const SyntaxNode* child : node.children) {
        const std::optional<KeyedValue> edit = ReadVarOverride(compile, child->FollowAlias());
        // A malformed edit ends the reading, but the edits before it are kept and the node still
        // gets a value.
        if (!edit) break;
        if (edit->key != kNoId) pop.overrides.push_back(*edit);
    }
    return {compile.database.mapPops.Add(std::move(pop)), ValueKind::kModifiedType};
}

std::optional<ValueCell> NamedNodeCell(const Generation& compile, const SyntaxNode& node, const SyntaxNode& named) {
    // The block is not resolved until its procs are, and they may be waiting for this very path.
    if (named.IsProcBlock())
        return ValueCell{
            EnterText(compile.database, compile.report, GetPathString(compile.lexer, named), Keep::kAlways),
            ValueKind::kText};
    // Waiting for the root would never end, because the root is finished only after all its
    // children are resolved.
    if (!named.IsResolved() && !named.IsRoot()) return std::nullopt;
    // Children of a path node are the edits in braces, so the value is a modified type and not the
    // plain one.
    if (!node.children.empty()) return ModifiedTypeCell(compile, node, named);
    if (named.cell.kind == ValueKind::kNone) compile.report.Error(&node, "not a prototype");
    return named.cell;
}

const char* ComplaintAbout(ReferenceStatus status) {
    switch (status) {
        case ReferenceStatus::kUndefinedProc: return "undefined proc";
        case ReferenceStatus::kUndefinedVar: return "undefined var";
        case ReferenceStatus::kTooManyVars: return "too many vars in project";
        default: return "undefined type path";
    }
}

std::optional<ValueCell> PathCell(const Generation& compile, const SyntaxNode& node) {
    // What follows a jump statement is no var or type to look up. The test relies on the order of
    // the symbols from `kBreak` to `kGoto`.
    if (IsSymbolBetween(node.symbol, Symbol::kBreak, Symbol::kGoto)) return kNothing;

    const ResolvedReference reference = ResolveReference(compile, node);
    if (reference.status == ReferenceStatus::kResolved) return ValueCell{reference.id, ValueKind::kVarRef};
    // This must come before any complaint: a name that is merely not ready may well resolve in a
    // later walk.
    if (reference.status == ReferenceStatus::kNotReady) return std::nullopt;
    if (const SyntaxNode* named = compile.tree.GetValueType(node)) return NamedNodeCell(compile, node, *named);
    // An update reports nothing of what does not resolve, and the reference's own text stands in for it.
    if (compile.options.updateMode) {
        const std::string text = LiteralText(compile.lexer, node);
        return ValueCell{EnterText(compile.database, compile.report, text, Keep::kAlways), ValueKind::kText};
    }
    // What a `set` line names is for the code generator to judge, and so is what `type::name` lacks.
    if (reference.status == ReferenceStatus::kUndefinedTypeMember) return kNothing;
    if (!IsSettingName(node)) compile.report.Error(&node, "%s", ComplaintAbout(reference.status));
    return kNothing;
}

/// The type or proc that `__TYPE__` or `__PROC__` stands for; null for any other node.
const SyntaxNode* MeaningOfContextMacro(const SyntaxNode& node) {
    if (node.Is(Symbol::kTypeMacro)) return &node.GetEnclosingType();
    // `__PROC__` climbs from its own node to the nearest proc definition around it, and gives null
    // if there is none.
    const SyntaxNode* proc = node.Is(Symbol::kProcMacro) ? &node : nullptr;
    while (proc && !proc->IsProcDefinition()) proc = proc->parent;
    return proc;
}

}  // namespace

std::optional<ValueCell> ResolveLiteral(const Generation& compile, SyntaxNode& node) {
    switch (node.literal.Kind()) {
        case LiteralKind::kNumber: return NumberCell(node.literal.Number());
        case LiteralKind::kText:
            return ValueCell{EnterTextLiteral(compile.database, compile.report, &node, node.literal.Text()),
                             ValueKind::kText};
        case LiteralKind::kRawText:
            return ValueCell{EnterText(compile.database, compile.report, node.literal.Text()), ValueKind::kText};
        case LiteralKind::kFile: return FileCell(compile, node);
        case LiteralKind::kNull:
            // Turns `null` into a path literal in the node itself, so that it is looked up like
            // any other name.
            node.SetPathLiteral(compile.tree.paths.Intern(SymbolPath{Symbol::kNull}));
            return PathCell(compile, node);
        case LiteralKind::kPath: return PathCell(compile, node);
        case LiteralKind::kNone: break;
    }
    const SyntaxNode* meaning = MeaningOfContextMacro(node);
    // The macro's own cell stays empty, but the node waits until the type or proc has its id. A
    // proc has one before its body is visited, whereas a type gets its own only after its
    // children's first visit, so `__TYPE__` may take a second walk.
    if (meaning && !meaning->IsRoot() && !meaning->IsResolved()) return std::nullopt;
    return kNothing;
}

}  // namespace orvak::builder
