#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "builder/database/map_pop_table.h"
#include "builder/names/generation.h"
#include "builder/parser/expr_node.h"
#include "builder/parser/token_stream.h"
#include "world_format/code/opcodes.h"

// Values and map pops written outside any proc: in map files and in the map editor. They need a generated world. A
// failure has been reported by the time it is returned.

namespace orvak::builder {

/// Reads constants from the current token on.
class ConstantParser {
public:
    ConstantParser(const Generation& compile, TokenStream& tokens) : compile(compile), tokens(tokens) {}

    std::optional<Value> ParseConstValue();

    bool AtMapPop() const { return tokens.At(TokenKind::kCharText) || AtPath(tokens); }
    /// A file, or a type with optional var edits in braces.
    std::optional<MapPopId> ParseMapPop();

private:
    using Operands = std::span<ExprNode* const>;

    [[nodiscard]] bool ParseEdits(const SyntaxNode& type, MapPop& pop);
    const SyntaxNode* FindType(SymbolSpan path, const char* complaint);
    std::optional<StringId> FindVarName(const SyntaxNode& type, Symbol name);

    std::optional<Value> ExprToValue(const ExprNode& node);
    std::optional<Value> TextValue(const ExprNode& node);
    std::optional<Value> FileValue(std::string_view name);
    std::optional<Value> PathValue(const ExprNode& node);
    std::optional<Value> ModifiedTypeValue(const SyntaxNode& type, Operands assignments);

    std::optional<std::vector<Value>> ValuesOf(Operands operands);
    std::optional<Value> ListValue(Operands elements);
    std::optional<Value> NewListValue(Operands types);
    std::optional<Value> MatrixValue(Operands numbers);
    std::optional<Value> NewValue(Operands operands);
    std::optional<Value> FilterValue(Operands operands);
    std::optional<Value> FoldNumber(const ExprNode& node);

    std::nullopt_t Fail(const char* message) const;

    const Generation& compile;
    TokenStream& tokens;
    ExprPool pool;
};

/// A constant that is built at run time, entered among the database's constant lists.
Value Construct(const Generation& compile, Opcode operation, std::vector<Value> operands);

/// One constant expression, or several separated by commas or line ends, which make a list.
std::optional<Value> ParseConstExpr(const Generation& compile, std::string_view text);

/// The pops in `a, b`, `list(a, b)`, `{a; b}` or `null`.
std::optional<std::vector<MapPopId>> ParsePopList(const Generation& compile, std::string_view text);

}  // namespace orvak::builder
