#pragma once

#include <optional>
#include <span>

#include "builder/names/generation.h"
#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

// An expression is constant when the code compiled for it is. Besides plain values, that covers a few constructions
// (`list(1, 2)`, `new /obj`, `matrix() * 2`), which become constant lists in the database and can be turned back into
// code wherever the value is needed.

namespace orvak::builder {

class CodeBuffer;

/// The value that the code pushes, if it does nothing else. Never a construction.
std::optional<Value> EvaluatePlainConstant(const WorldDatabase& database, std::span<const CodeWord> code);

/// The same, but a construction is accepted too, as a `kConstantExpression` value.
std::optional<Value> EvaluateCode(const Generation& compile, std::span<const CodeWord> code);

/// What a constant expression yields, seen through arithmetic and `new`: `kMatrix`, `kMakeGenerator`, `kList`, or else
/// its own operation. Nothing for any other value.
std::optional<Opcode> ConstExpressionKind(const Generation& compile, Value value);

/// Writes code that pushes the value, building it if it is a constant expression.
void EmitConstantTree(const WorldDatabase& database, CodeBuffer& code, Value value);

}  // namespace orvak::builder
