/*
 * Turns the `set` lines of a proc into fields of its record, and works out which things `src` or
 * an argument may be chosen from. `CompileSetStatement` sends each line either to the `src` rules
 * or to the named settings. The values of named settings must be constants; they are compiled,
 * read and cut back, so the lines leave no code in the body. Sources for arguments go through
 * `ClassifyInClause`, which shares the range and source tables with `set src`. A source that fits
 * none of the known kinds becomes a small proc of its own, which `CompileArgumentSource` enters in
 * the database.
 */
#include "builder/codegen/proc_settings.h"

#include <algorithm>

#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/node_compiler.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/numbers/conversions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

// `kNone` also serves as the answer that the node is no such call, and callers then try it as a
// variable.
SourceKind SourceOfCall(const SyntaxNode& node) {
    switch (node.symbol) {
        case Symbol::kView: return SourceKind::kView;
        case Symbol::kOview: return SourceKind::kOview;
        case Symbol::kRange: return SourceKind::kRange;
        case Symbol::kOrange: return SourceKind::kOrange;
        default: return SourceKind::kNone;
    }
}

/// The variables that both `src` and an argument may come from.
SourceKind SourceOfVariable(const NameTables& names, const SyntaxNode& node) {
    if (!node.IsAnonymous()) return SourceKind::kNone;
    // `usr` alone means the same as `usr.contents` here. `CompileSrcSetting` overrides this for
    // `set src = usr`.
    if (IsSingleVar(names, node, VarCode::kUsr)) return SourceKind::kUsrContents;
    if (IsSingleVar(names, node, VarCode::kWorld)) return SourceKind::kWorld;
    switch (UsrFieldOf(names, node)) {
        case FixedName::kGroup: return SourceKind::kUsrGroup;
        case FixedName::kContents: return SourceKind::kUsrContents;
        case FixedName::kLoc: return SourceKind::kUsrLoc;
        case FixedName::kClient: return SourceKind::kUsrClient;
        default: return SourceKind::kNone;
    }
}

// Applies only when the argument names no types of its own.
InputTypes DefaultTypesOf(SourceKind source) {
    switch (source) {
        case SourceKind::kUsrGroup: return InputType::kMob;
        case SourceKind::kUsrContents: return InputType::kObj;
        case SourceKind::kUsrLoc: return {InputType::kMob, InputType::kObj};
        default: return kAtomInputTypes;
    }
}

/// The range byte of a call such as `view(3, usr)`. Nothing when the distance or the centre is only known at run time.
std::optional<uint8_t> EvalRangeArgs(CodeGen& gen, const SyntaxNode& call) {
    if (call.children.size() > 2) {
        gen.compile.report.Error(&call, "Too many arguments");
        return std::nullopt;
    }
    std::optional<uint8_t> distance;
    const SyntaxNode* center = nullptr;
    for (SyntaxNode* argument : call.children) {
        if (argument->IsEmpty()) continue;
        // An argument that is no constant is turned into null, which is not a number, so it is
        // taken for the centre below.
        const Value constant = CompileConstantOf(gen, argument).value_or(kNullValue);
        // The arguments may come in either order: `view(usr, 3)` gives the same as `view(3, usr)`.
        // A second number is taken for the centre, so `view(3, 4)` ends with no answer, as 4 is
        // not `usr`.
        if (constant.IsNumber() && !distance) {
            // The distance is clamped to a signed byte and then stored as an unsigned one: 200
            // becomes 127, and -1 becomes 255.
            distance = static_cast<uint8_t>(FloatToInt8Clamped(constant.AsNumber()));
        } else if (center) {
            return std::nullopt;
        } else {
            center = argument;
        }
    }

    const uint8_t range = distance.value_or(kRangeOfWorldView);
    if (!center || IsSingleVar(gen.compile.names, *center, VarCode::kUsr)) return range;
    // The client is accepted as the centre only along with the default range, as when no distance
    // is given. `view(3, usr.client)` therefore has no answer, unless 3 happens to be that
    // default.
    if (UsrFieldOf(gen.compile.names, *center) == FixedName::kClient && range == kRangeOfWorldView)
        return kRangeOfClientView;
    return std::nullopt;
}

void SetSrcToCall(CodeGen& gen, const SyntaxNode& call) {
    const std::optional<uint8_t> range = EvalRangeArgs(gen, call);
    const bool isView = call.Is(Symbol::kView) || call.Is(Symbol::kOview);
    const char* refusal = isView ? "view arguments not allowed or invalid" : "range arguments not allowed or invalid";
    // After "Too many arguments" the call has had its one report, and this one stays silent.
    if (!range) gen.compile.report.Error(&call, "%s", refusal);
    // When the call is refused, the record keeps the range it had.
    gen.record.range = range.value_or(gen.record.range);
}

void CompileSrcSetting(CodeGen& gen, const SyntaxNode& source) {
    ProcRecord& proc = gen.record;
    proc.srcKind = SourceOfCall(source);
    // A call brings its own range, so it must return before the lines below that derive the range
    // from the kind of source.
    if (proc.srcKind != SourceKind::kNone) return SetSrcToCall(gen, source);

    // `CompileSetLine` has set this flag for the current line just before. It separates `set src =
    // usr`, which gives `kUsr` and `kRangeOfUsr`, from `set src in usr`, which gives
    // `kUsrContents` and `kRangeUnlimited`.
    const bool isAssigned = proc.flags.Has(ProcFlag::kSrcAssigned);
    proc.srcKind = SourceOfVariable(gen.compile.names, source);
    // These checks run after the shared lookup and replace its answer, because `world.contents`,
    // `usr.client.screen` and `usr` itself are accepted for `src` but not for an argument.
    if (WorldFieldOf(gen.compile.names, source) == FixedName::kContents) proc.srcKind = SourceKind::kWorld;
    if (UsrClientFieldOf(gen.compile.names, source) == FixedName::kScreen) proc.srcKind = SourceKind::kUsrClientScreen;
    if (isAssigned && IsSingleVar(gen.compile.names, source, VarCode::kUsr)) proc.srcKind = SourceKind::kUsr;
    if (proc.srcKind == SourceKind::kNone) gen.compile.report.Error(&source, "unsupported src setting");

    // `usr.loc` keeps its kind with either operator, and only the range tells the one object from
    // a choice among several.
    const bool isOneObject = proc.srcKind == SourceKind::kUsr || (isAssigned && proc.srcKind == SourceKind::kUsrLoc);
    proc.range = isOneObject ? kRangeOfUsr : kRangeUnlimited;
}

void ApplyTextSetting(const Generation& compile, ProcRecord& proc, const SyntaxNode& line, VarCode setting,
                      Value value) {
    // Category is the one text setting that accepts null. The flag records that null was given,
    // since `kNoId` alone could also mean that no category was set.
    if (setting == VarCode::kSetCategory && value.IsNull()) {
        proc.flags.Set(ProcFlag::kNullCategory);
        proc.category = kNoId;
        return;
    }
    if (!value.IsString()) {
        compile.report.BadValueError(&line.children[1]->FollowAlias(), ValueKind::kText);
        return;
    }
    compile.database.strings.MarkUsed(value.datum);
    if (setting == VarCode::kSetDesc) proc.desc = value.datum;
    if (setting == VarCode::kSetCategory) proc.category = value.datum;
    if (setting != VarCode::kSetName) return;
    // Giving the same name twice is accepted, as the ids are equal. A different name is reported,
    // and the later one is still stored.
    if (proc.name != kNoId && proc.name != value.datum)
        compile.report.Error(&line, "conflicts with previous definition");
    proc.name = value.datum;
}

void SetInvisibility(ProcRecord& proc, float level) {
    proc.invisibility = FloatToInt8Clamped(level);
    // Zero is stored as -1, so an explicit 0 gives -1 with `kInvisible` off, while 5 gives 5 with
    // it on. `kInvisibilityGiven` is set in both cases.
    if (proc.invisibility == 0) proc.invisibility = -1;
    proc.flags.Set(ProcFlag::kInvisibilityGiven);
    proc.flags.Set(ProcFlag::kInvisible, proc.invisibility > 0);
}

void ApplyNumberSetting(CodeGen& gen, const SyntaxNode& line, VarCode setting, Value value) {
    if (!value.IsNumber()) {
        gen.compile.report.BadValueError(&line.children[1]->FollowAlias(), ValueKind::kInteger);
        return;
    }
    const bool isOn = ValueIsTrue(value);
    // This is only a warning, and the flag is still set below.
    if (setting == VarCode::kSetWaitfor && isOn) {
        gen.compile.report.Diagnostic(&line, Warning::kRedundantWaitfor,
                                      "waitfor = TRUE is now obsolete, since it is the default behavior");
    }
    ProcFlags& flags = gen.record.flags;
    switch (setting) {
        case VarCode::kSetPublic: gen.isPublic = isOn; break;
        case VarCode::kSetHidden: flags.Set(ProcFlag::kHidden, isOn); break;
        case VarCode::kSetWaitfor: flags.Set(ProcFlag::kWaitFor, isOn); break;
        // The flag has the opposite sense to the setting: a value of 0 turns `kNoPopupMenu` on.
        case VarCode::kSetPopupMenu: flags.Set(ProcFlag::kNoPopupMenu, !isOn); break;
        case VarCode::kSetBackground: flags.Set(ProcFlag::kBackground, isOn); break;
        case VarCode::kSetInstant: flags.Set(ProcFlag::kInstant, isOn); break;
        // Only invisibility gets here, because `ApplySetting` passes on no other setting that
        // lacks a case above. It is the one setting that needs the number itself and not just its
        // truth.
        default: SetInvisibility(gen.record, value.AsNumber()); break;
    }
}

// Has to list the same settings as `ApplySetting`. One missing here is reported as not allowed,
// and one missing there is ignored without a word.
bool IsProcSetting(VarCode setting) {
    switch (setting) {
        case VarCode::kSetName:
        case VarCode::kSetDesc:
        case VarCode::kSetCategory:
        case VarCode::kSetPublic:
        case VarCode::kSetHidden:
        case VarCode::kSetWaitfor:
        case VarCode::kSetPopupMenu:
        case VarCode::kSetBackground:
        case VarCode::kSetInstant:
        case VarCode::kSetInvisibility: return true;
        default: return false;
    }
}

void ApplySetting(CodeGen& gen, const SyntaxNode& line, VarCode setting, Value value) {
    switch (setting) {
        case VarCode::kSetName:
        case VarCode::kSetDesc:
        case VarCode::kSetCategory: return ApplyTextSetting(gen.compile, gen.record, line, setting, value);
        case VarCode::kSetPublic:
        case VarCode::kSetHidden:
        case VarCode::kSetWaitfor:
        case VarCode::kSetPopupMenu:
        case VarCode::kSetBackground:
        case VarCode::kSetInstant:
        case VarCode::kSetInvisibility: return ApplyNumberSetting(gen, line, setting, value);
        default: return;
    }
}

void CompileSettingAssignment(CodeGen& gen, const SyntaxNode& line) {
    const SyntaxNode& left = line.children[0]->FollowAlias();
    const AccessPath* path = GetAccessPath(gen.compile.names, left);
    // Only a single name can be set, so a path such as `a.b` is refused.
    if (!path || path->size() != 1) {
        gen.compile.report.Error(&left, "can't assign to left-hand side");
        return;
    }
    const AccessStep& setting = path->front();
    // A constant is static too, and the more telling of the two is said.
    if (setting.flags.Has(VarFlag::kConst)) {
        gen.compile.report.Error(&left, "assignment of constant var");
    } else if (setting.flags.Has(VarFlag::kGlobal)) {
        gen.compile.report.Error(&left, "re-initialization of static var");
    }

    // A value that is no constant becomes `kUnresolved` and not null, because null is a valid
    // category. Being neither text nor number, it ends in a bad value error for whichever setting
    // it was meant for.
    const Value value = CompileConstantOf(gen, line.children[1]).value_or(Value{ValueTag::kUnresolved, 0});
    // The id is read as a `VarCode` only for a built-in var. For a declared var it may be a number
    // that merely equals one of the codes.
    if (setting.flags.Has(VarFlag::kBuiltin) && IsProcSetting(static_cast<VarCode>(setting.id))) {
        ApplySetting(gen, line, static_cast<VarCode>(setting.id), value);
    } else {
        gen.compile.report.Error(&line, "statement not allowed here");
    }
}

// `src` takes both `=` and `in`, while the other settings take only `=`. Any other operator is
// reported and the line is dropped.
void CompileSetLine(CodeGen& gen, SyntaxNode& line) {
    const bool assigns = line.Is(Symbol::kAssign);
    if (!assigns && !line.Is(Symbol::kIn)) gen.compile.report.Error(&line, "bad statement");
    if (!(assigns || line.Is(Symbol::kIn)) || !CheckArgumentCount(gen.compile.report, line, 2, 2)) return;

    if (IsSingleVar(gen.compile.names, *line.children[0], VarCode::kSrc)) {
        // Must be set before `CompileSrcSetting`, which reads it to choose the kind and the range.
        gen.record.flags.Set(ProcFlag::kSrcAssigned, assigns);
        CompileSrcSetting(gen, line.children[1]->FollowAlias());
    } else if (assigns) {
        CompileSettingAssignment(gen, line);
    } else {
        gen.compile.report.Error(&line, "expected src on left-hand side");
    }
}

// Var declarations, other `set` statements and the return type may stand before a `set` without
// counting as code.
bool FollowsCode(const SyntaxNode& statement) {
    return std::ranges::any_of(statement.parent->children.first(statement.index), [](const SyntaxNode* earlier) {
        return !earlier->Is(Symbol::kVar) && !earlier->Is(Symbol::kSet) && !earlier->Is(Symbol::kReturnType);
    });
}

// Builds a proc that returns the value of the source expression. It has its own `CodeGen` and
// record, so the code of the owner is not touched. The argument names are copied so that the
// source can refer to them, and the argument being chosen is added last.
ProcId CompileArgProc(const CodeGen& owner, SyntaxNode& source, StringId argumentName) {
    CodeGen gen(owner.compile);
    gen.variables.CopyArgumentNames(owner.variables);
    gen.variables.AddArgument({.name = argumentName, .types = {}});
    gen.code.NoteSource(gen.compile, source);
    CompileOperand(gen, &source);
    gen.code.Emit(Opcode::kReturnValue);
    // Whether the argument is used is known only once the source has been compiled, and it must be
    // dropped before `Finish` completes the record.
    gen.variables.DropLastArgumentIfUnused();
    gen.Finish();
    return gen.compile.database.AddProc(gen.record);
}

}  // namespace

void CompileSetStatement(CodeGen& gen, const SyntaxNode& statement) {
    if (FollowsCode(statement)) {
        // The lines are compiled all the same. The warning points at the first of them, or at the
        // statement when it is empty.
        gen.compile.report.Diagnostic(statement.children.empty() ? &statement : statement.children[0],
                                      Warning::kSetAtTop,
                                      "assignment of procedural properties takes place at compile-time; "
                                      "move this to the top of the procedure to avoid this warning");
    }
    for (SyntaxNode* line : statement.children) CompileSetLine(gen, line->FollowAlias());
}

bool ClassifyInClause(CodeGen& gen, SyntaxNode& source, ProcArgument& choice) {
    const bool isCall = SourceOfCall(source) != SourceKind::kNone;
    const SourceKind kind = isCall ? SourceOfCall(source) : SourceOfVariable(gen.compile.names, source);
    if (kind == SourceKind::kNone) return false;
    // Types given by the argument itself are kept. A default filled in here stays even if the
    // range then turns out to be unusable and the answer is false.
    if (choice.types.IsEmpty()) choice.types = DefaultTypesOf(kind);
    if (kind == SourceKind::kUsrClient) choice.types.Set(InputType::kFromClient);

    const std::optional<uint8_t> range = isCall ? EvalRangeArgs(gen, source) : kRangeUnlimited;
    // A call whose distance or centre is known only at run time is no fixed source, so the caller
    // compiles it as a proc.
    if (!range) return false;
    choice.source = kind;
    choice.range = *range;
    return true;
}

void CompileArgumentSource(CodeGen& gen, SyntaxNode& source, ProcArgument& argument) {
    if (ClassifyInClause(gen, source, argument)) return;
    // For `kList`, `range` holds the index of the arg proc and not a distance. It has one byte for
    // it, so index 255 still fits and 256 is reported.
    const uint32_t index = gen.compile.database.argProcs.Add(CompileArgProc(gen, source, argument.name));
    if (index > UINT8_MAX) gen.compile.report.Error(&source, "arg proc overflow");
    argument.source = SourceKind::kList;
    argument.range = static_cast<uint8_t>(index);
}

}  // namespace orvak::builder
