#pragma once

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// Whether a `text` node holds nothing but a raw text, in which brackets mean nothing.
bool IsRawText(const SyntaxNode& text);

/// Pushes the embedded expressions of a `text` node, and writes the instruction that formats them.
void EmitFormatString(CodeGen& gen, const SyntaxNode& text, Opcode opcode);

}  // namespace orvak::builder
