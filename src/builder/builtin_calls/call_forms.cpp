#include "builder/builtin_calls/call_forms.h"

#include <algorithm>
#include <array>
#include <vector>

#include "builder/builtin_calls/call_folding.h"
#include "builder/builtin_calls/call_table.h"
#include "builder/builtin_calls/color_calls.h"
#include "builder/builtin_calls/random_choices.h"
#include "builder/builtin_calls/special_calls.h"
#include "builder/codegen/expressions/operator_expressions.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/files/files.h"

namespace orvak::builder {
namespace {

using Forms = std::span<const CallForm>;

Forms FormsOf(Symbol name) {
    static const auto byName = [] {
        std::array<Forms, kPredefinedSymbolCount + 1> table;
        for (const CallForm& form : CallForms()) {
            Forms& forms = table[ToUnderlying(form.name)];
            forms = {forms.empty() ? &form : forms.data(), &form + 1};
        }
        return table;
    }();
    return byName[ToUnderlying(name)];
}

/// Null when none fits, which is reported unless the proc only lacks its named arguments.
const CallForm* ChooseForm(Reporter& report, SyntaxNode& call, Forms forms) {
    const size_t count = call.children.size();
    for (const CallForm& form : forms) {
        const bool countFits = count >= form.arguments.least && count <= form.arguments.most;
        if (countFits && (!form.traits.Has(CallTrait::kArglist) || OnlyArglist(report, call))) return &form;
    }

    const size_t least = forms.front().arguments.least;
    const size_t most = forms.back().arguments.most;
    if (count > most && forms.back().traits.Has(CallTrait::kExtraArgs)) {
        report.Error(&call, "extra args");
    } else if (HasArguments(report, call, least, most == ArgumentCount::kAny ? kNoMaximum : most) && forms.size() > 1) {
        report.Error(&call, "wrong number of arguments (found %zu)", count);
    }
    return nullptr;
}

Value DefaultOf(const CallForm& form, size_t position) {
    const auto* found = std::ranges::find(form.defaults, position, &DefaultArgument::position);
    return found != form.defaults.end() ? MakeNumberValue(found->number) : kNullValue;
}

bool ChangesVariable(const OpcodeInfo& info) {
    return info.operands == OperandShape::kWrite || info.operands == OperandShape::kCountWrite;
}

/// Pushes the arguments, and gives the value of each that is a constant.
std::vector<std::optional<Value>> CompileFormArguments(CodeGen& gen, const SyntaxNode& call, const CallForm& form) {
    if (form.traits.Has(CallTrait::kArglist)) return {CompileOperand(gen, OnlyArglist(gen.compile.report, call))};

    const OpcodeInfo& info = DescribeOpcode(form.opcode);
    // An instruction that changes a variable is given its value as well only so that it has a result to leave.
    const size_t first = ChangesVariable(info) && info.pushes == 0 ? 1 : 0;
    const size_t written = form.traits.Has(CallTrait::kPadded) ? form.arguments.most : call.children.size();
    const size_t end = info.popsPerCount > 0 ? written : first + info.pops;

    std::vector<std::optional<Value>> constants;
    for (size_t position = first; position < end && !gen.compile.report.IsHalted(); ++position) {
        constants.push_back(CompileArgument(gen, call, position, DefaultOf(form, position)));
    }
    return constants;
}

void CheckClampBounds(Reporter& report, const SyntaxNode& call, std::span<const std::optional<Value>> constants) {
    for (size_t position = 1; position < constants.size(); ++position) {
        if (!constants[position] || constants[position]->IsNumber()) continue;
        report.Error(&call.children[position]->FollowAlias(), "argument #%zu is not a number", position + 1);
    }
}

std::optional<Value> TryToFold(const Generation& compile, const SyntaxNode& call, Opcode opcode,
                               std::span<const std::optional<Value>> constants) {
    if (opcode == Opcode::kClamp) CheckClampBounds(compile.report, call, constants);
    std::vector<Value> arguments;
    for (const std::optional<Value>& constant : constants) {
        if (!constant) return std::nullopt;
        arguments.push_back(*constant);
    }
    const FoldedCall folded = FoldCall(compile.database, compile.report, opcode, arguments);
    if (!folded.error.empty()) compile.report.Error(&call.children[0]->FollowAlias(), "%s", folded.error.c_str());
    return folded.value;
}

Opcode ScratchListFormOf(Opcode opcode) {
    switch (opcode) {
        case Opcode::kView: return Opcode::kViewTemp;
        case Opcode::kOView: return Opcode::kOViewTemp;
        case Opcode::kBlock: return Opcode::kBlockTemp;
        case Opcode::kBlockXyz: return Opcode::kBlockXyzTemp;
        default: return opcode;
    }
}

void EmitFormInstruction(CodeGen& gen, const SyntaxNode& call, Opcode opcode, size_t pushed) {
    const OpcodeInfo& info = DescribeOpcode(opcode);
    std::optional<Place> variable;
    if (ChangesVariable(info)) variable.emplace(gen, *call.children[0]);

    const bool sharesList = gen.statement.scratchListCall == &call;
    gen.code.Emit(sharesList ? ScratchListFormOf(opcode) : opcode);
    if (info.popsPerCount > 0) gen.code.Emit(pushed - info.pops);
    if (variable) variable->EmitReference(Access::kReadWrite);
    if (!sharesList && (opcode == Opcode::kRangeTemp || opcode == Opcode::kORangeTemp))
        gen.code.Emit(Opcode::kCopyList);
}

Result CompileByTable(CodeGen& gen, SyntaxNode& call, Symbol name) {
    const CallForm* form = ChooseForm(gen.compile.report, call, FormsOf(name));
    if (!form) return Result::kNothing;
    WorldDatabase& database = gen.compile.database;
    if (form->traits.Has(CallTrait::kShowsIcons)) database.flags.Clear(WorldFlag::kNoIcons);

    const CodeBuffer::Mark start = gen.code.SaveMark();
    const std::vector<std::optional<Value>> constants = CompileFormArguments(gen, call, *form);
    const std::optional<Value> folded = TryToFold(gen.compile, call, form->opcode, constants);
    const uint32_t version = folded && form->traits.Has(CallTrait::kOlderWhenFolded) ? 0 : form->serverVersion;
    database.RequireVersions(version, form->traits.Has(CallTrait::kNeedsClient) ? version : 0);
    if (folded) {
        ReplaceWithConstant(gen, start, *folded);
    } else {
        EmitFormInstruction(gen, call, form->opcode, constants.size());
    }
    return form->result;
}

Result CompileTableCall(CodeGen& gen, SyntaxNode& call, Use) {
    return CompileByTable(gen, call, call.symbol);
}

/// An old name still works, and draws a warning in files that were changed after it went out of use.
struct OldName {
    Symbol name;
    Symbol replacement;
    uint32_t since;
};

constexpr uint32_t kJanuary2010 = 1262952000;
constexpr uint32_t kOctober2019 = 1569902400;

constexpr OldName kOldNames[] = {
    {Symbol::kOldCKey, Symbol::kCkeyEx, kJanuary2010},       {Symbol::kOldFindText, Symbol::kFindtextEx, kJanuary2010},
    {Symbol::kOldCmpText, Symbol::kCmptextEx, kJanuary2010}, {Symbol::kOldSortText, Symbol::kSorttextEx, kJanuary2010},
    {Symbol::kLentext, Symbol::kLength, kOctober2019},       {Symbol::kLentextChar, Symbol::kLengthChar, kOctober2019},
};

uint32_t SourceFileTime(const QXLexer& lexer, const SyntaxNode& node) {
    const SourceFile* file = lexer.GetSourceFiles().Get(node.position.File());
    return file ? FileModTime(file->realPath) : 0;
}

Result CompileOldName(CodeGen& gen, SyntaxNode& call, Use) {
    const OldName& old = *std::ranges::find(kOldNames, call.symbol, &OldName::name);
    if (SourceFileTime(gen.compile.lexer, call) > old.since) {
        gen.compile.report.Diagnostic(&call, Warning::kNewName, "%s is being phased out; replace with %s",
                                      gen.compile.lexer.GetSymbolName(old.name),
                                      gen.compile.lexer.GetSymbolName(old.replacement));
    }
    if (old.replacement == Symbol::kCmptextEx) return CompileEqualityChain(gen, call, Opcode::kEq);
    return CompileByTable(gen, call, old.replacement);
}

std::vector<NodeHandler> CollectHandlers() {
    std::vector<NodeHandler> handlers = {
        {Symbol::kPick, CompilePick},
        {Symbol::kRgb, CompileRgb},
        {Symbol::kRgb2num, CompileRgb2Num},
        {Symbol::kGradient, CompileGradient},
    };
    for (const NodeHandler& handler : SpecialCallHandlers()) handlers.push_back(handler);
    for (const CallForm& form : CallForms()) handlers.push_back({form.name, CompileTableCall});
    for (const OldName& old : kOldNames) handlers.push_back({old.name, CompileOldName});
    return handlers;
}

}  // namespace

std::span<const NodeHandler> BuiltinCallHandlers() {
    static const std::vector<NodeHandler> handlers = CollectHandlers();
    return handlers;
}

void CompileFixedCall(CodeGen& gen, const SyntaxNode& call, Opcode opcode, size_t first) {
    for (size_t index = first; index < DescribeOpcode(opcode).pops; ++index) CompileArgument(gen, call, index);
    gen.code.Emit(opcode);
}

bool HasArguments(Reporter& report, SyntaxNode& call, size_t least, size_t most) {
    return CheckArgumentCount(report, call, least, most, EmptyArguments::kAllowed);
}

SyntaxNode* OnlyArglist(Reporter& report, const SyntaxNode& call) {
    return call.children.size() == 1 ? ArglistAt(report, call, 0) : nullptr;
}

}  // namespace orvak::builder
