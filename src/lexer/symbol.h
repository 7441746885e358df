#pragma once

#include <cstdint>

namespace orvak {

/// A word or operator, as numbered by one lexer's `SymbolTable`. The enumerators are the predefined vocabulary
/// (`symbols.def`); the words of a source follow them in order of first appearance.
enum class Symbol : uint32_t {
    kNone = 0,
#define ORVAK_SYMBOL(name, text) name,
#include "lexer/symbols.def"
#undef ORVAK_SYMBOL
};

inline constexpr Symbol kLastPredefinedSymbol = Symbol::kGlobalVars;
inline constexpr uint32_t kPredefinedSymbolCount = static_cast<uint32_t>(kLastPredefinedSymbol);
static_assert(kPredefinedSymbolCount == 592);

constexpr bool IsSymbolBetween(Symbol symbol, Symbol first, Symbol last) {
    return symbol >= first && symbol <= last;
}

/// `+` to `::`, with the operator words `to`, `as` and `in`.
constexpr bool IsInfixOperator(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kPlus, Symbol::kScope);
}

/// `-` to `.index`.
constexpr bool IsUnaryOperator(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kMinus, Symbol::kIndex);
}

constexpr bool IsOperator(Symbol symbol) {
    return IsInfixOperator(symbol) || IsUnaryOperator(symbol);
}

/// `=` to `&&=`.
constexpr bool IsAssignmentOperator(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kAssign, Symbol::kAndAssign);
}

/// The two chains, the null-safe operators and `::`.
constexpr bool IsMemberOperator(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kDotChain, Symbol::kScope);
}

constexpr bool IsNullSafeOperator(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kNullSafeDot, Symbol::kNullSafeColonTarget);
}

/// A call, `return`, `new`, `del`, `call`, `call_ext`, `break`, `continue` or `goto`.
constexpr bool IsInstructionKeyword(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kInvoke, Symbol::kGoto);
}

/// `text` to `make_generator`.
constexpr bool IsBuiltinProc(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kText, Symbol::kMakeGenerator);
}

/// `if` to `throw`.
constexpr bool IsStatementKeyword(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kIf, Symbol::kThrow);
}

/// `__TYPE__`, `__PROC__` or `__IMPLIED_TYPE__`.
constexpr bool IsContextMacro(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kTypeMacro, Symbol::kImpliedTypeMacro);
}

/// The kinds of node, other than operators, that no source can write.
constexpr bool IsInternalSymbol(Symbol symbol) {
    return symbol == Symbol::kParentLink || symbol == Symbol::kChildTypeLink || symbol == Symbol::kInvoke ||
           symbol == Symbol::kAsslist || symbol == Symbol::kArg || symbol == Symbol::kReturnType ||
           symbol == Symbol::kGlobalVars;
}

}  // namespace orvak
