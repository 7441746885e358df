#pragma once

#include "builder/codegen/code_gen.h"
#include "world_format/code/proc_record.h"

namespace orvak::builder {

/// Applies the lines of a `set` statement to the proc's record. Writes no code.
void CompileSetStatement(CodeGen& gen, const SyntaxNode& statement);

/// Recognises the sources that client and server understand by themselves, such as `usr.contents` or `view(3)`, and
/// fills in the source and range of `choice`, and its types if it has none. False for any other expression.
bool ClassifyInClause(CodeGen& gen, SyntaxNode& source, ProcArgument& choice);

/// The same for an argument of the proc being compiled. Any other expression becomes a proc of its own, which is given
/// the earlier arguments and computes the list.
void CompileArgumentSource(CodeGen& gen, SyntaxNode& source, ProcArgument& argument);

}  // namespace orvak::builder
