#pragma once

#include <optional>
#include <vector>

#include "builder/codegen/code_gen.h"
#include "builder/definitions/public_symbols.h"
#include "builder/definitions/type_bodies.h"
#include "builder/definitions/type_definitions.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// Turns the object tree into the world database: every type gets a record, every var a definition, every proc its
/// code, every literal and name a value.
///
/// Definitions may refer to each other in any order, so the tree is walked again and again. Each walk settles what it
/// can, children first, and passes over what is already finished. Types and procs are *resolved*, that is given their
/// ids, on the first visit, and *finished* only when all within them is resolved; that is what breaks cycles.
class DefinitionsPass {
public:
    /// Works on the parts of the compile in `compile`, and enters the public procs that it defines in `publics`.
    DefinitionsPass(const Generation& compile, PublicSymbols& publics)
        : globalInit(compile), compile(compile), publics(publics) {}

    /// One walk over the tree. Whether it got anything further.
    bool Walk();

    CodeGen globalInit;                  ///< Gives the global vars those first values that are no constants.
    std::vector<TypeInitRecord> bodies;  ///< Of the finished types and `/world`, in the order they finished.

private:
    void VisitTopLevel(SyntaxNode& node);
    void VisitMember(SyntaxNode& node);
    void VisitType(SyntaxNode& type);
    void VisitWorld(SyntaxNode& world);
    void VisitClosedType(SyntaxNode& type, ValueKind kind, const char* complaint);
    void VisitVar(SyntaxNode& node);
    void VisitArguments(SyntaxNode& node);
    void VisitProcBlock(SyntaxNode& node);
    void VisitProc(SyntaxNode& proc);
    void VisitCode(SyntaxNode& node);

    /// Visits the children that have anything left to do. Whether all children are resolved now.
    template <typename Visit>
    bool VisitChildren(SyntaxNode& node, Visit visit);

    void Resolve(SyntaxNode& node, ValueCell cell);
    void Finish(SyntaxNode& node, ValueCell cell = {});
    void FinishSubtree(SyntaxNode& node);
    void FinishBody(SyntaxNode& node, std::optional<TypeInitRecord> body);

    Generation compile;
    PublicSymbols& publics;
    MouseFlagTable mouseFlags;
    bool changed = false;
};

/// After the last walk: reports the innermost nodes that never finished. Whether there were any.
bool ReportUnfinishedNodes(const Generation& compile, const SyntaxNode& node);

/// Takes back all that a pass has made of the node and those below it, so that another can start afresh.
void ResetNodeStates(SyntaxNode& node);

}  // namespace orvak::builder
