#pragma once

#include <vector>

#include "builder/codegen/code_buffer.h"
#include "builder/codegen/proc_variables.h"
#include "builder/codegen/statements/control_flow.h"
#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/code/proc_record.h"

namespace orvak::builder {

/// What the parts of one statement have to know about each other.
struct StatementState {
    bool hadEffect = false;                        ///< Decides between the warnings about a discarded value.
    bool leftValueSaved = false;                   ///< The object that `$loc` stands for has been put aside.
    const SyntaxNode* stream = nullptr;            ///< The target of `<<` or the source of `>>`.
    const SyntaxNode* scratchListCall = nullptr;   ///< The call that may answer with the world's scratch list.
    std::vector<const SyntaxNode*> settingsInUse;  ///< The `name = value` lines that `::` is evaluating.
};

/// Builds one proc: from a definition, or piece by piece for the init code of the world or of a type. Every node that
/// it is given must be resolved, with all below it. Mistakes are reported as compile errors and compiling goes on, so
/// nothing here fails; after an error the code is not fit to run.
class CodeGen {
public:
    explicit CodeGen(const Generation& compile) : compile(compile) {}

    /// Compiles the arguments, the `set` statements and the body. The definition's own cell holds its proc id.
    void CompileProc(const SyntaxNode& definition);

    // Each of these pushes one value, for a store that follows.

    /// The value of the `=` clause of a declaration.
    void CompileInitializer(const SyntaxNode& clause);
    /// A constant, built anew if it is a constant expression.
    void EmitConstantTree(Value value);
    /// The list of a declaration with sizes in brackets. False, with nothing pushed, when it gives no size.
    bool CompileListSizes(const SyntaxNode& declaration);

    void EmitStoreToGlobal(VarDefId var);
    void EmitStoreToSrcVar(StringId name);
    void EmitPop() { code.Emit(Opcode::kPop); }

    /// Adds init code that was built from constants and stores only.
    void Append(const CodeGen& other) { code.Append(other.code); }

    /// Ends the code, and enters it, the arguments and the locals into the database and into `record`.
    void Finish();

    ProcRecord record;  ///< `set` statements change it. An override starts from a copy of what it overrides.
    bool isVerb = false;
    bool isPublic = false;
    bool isEvaluating = false;  ///< The code is only wanted for its constant value, and belongs to no proc.

    // The working state of the functions that compile each construct.
    Generation compile;  ///< What it compiles against, and reports to.
    CodeBuffer code;
    ProcVariables variables;
    ControlFlow flow;
    StatementState statement;
};

}  // namespace orvak::builder
