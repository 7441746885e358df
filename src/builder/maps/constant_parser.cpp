/*
 * Evaluates tokens to constant values and pops. An expression is parsed into nodes, which
 * ExprToValue then walks: literals and paths become values, forms such as list or matrix are
 * stored through Construct, and operators are folded to a number. ParseConstExpr and ParsePopList
 * run the same parser over a loose text, which they push onto the shared lexer for the length of
 * the call. Failure is an empty optional that is passed up, so a half-built value never reaches
 * the caller.
 */
#include "builder/maps/constant_parser.h"

#include <algorithm>
#include <string>

#include "builder/database/definition_ops.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/names/constants.h"
#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"
#include "builder/parser/expression_parser.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/game_text/text_macros.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/arithmetic.h"

namespace orvak::builder {

// The operands come first and the marker of the operation last, so a reader of the stored list
// finds the operation at its end. The value only refers to that list in the database.
Value Construct(const Generation& compile, Opcode operation, std::vector<Value> operands) {
    operands.push_back(MakeOperationMarker(operation));
    return MakeRefValue(compile.database.constantLists.Add(std::move(operands)), ValueTag::kConstantExpression);
}

namespace {

/// Reads a text through the compiler's lexer for as long as it lives, as `TokenFile` does a file.
class TokenText : public TokenStream {
public:
    // Members are set up in the order of their declaration, so full numbers are switched on before
    // the text is pushed. NextPlain then loads the first token, which the parsers look at before
    // they step on.
    TokenText(const ParseState& state, std::string_view text)
        : TokenStream(state), outerFullNumbers(state.lexer.SetFullNumbers()), input(state.lexer.PushText(text)) {
        NextPlain();
    }
    // Undoes the constructor in reverse order, which gives the lexer its outer input and setting
    // back. Texts opened inside one another must close in reverse order too, as local variables do
    // by themselves.
    ~TokenText() {
        State().lexer.PopInputsTo(input);
        State().lexer.SetFullNumbers(outerFullNumbers);
    }

private:
    bool outerFullNumbers;
    InputId input;
};

using namespace arithmetic;

bool IsAssignment(const ExprNode* node) {
    return node->Is(Symbol::kAssign) && node->children.size() == 2;
}

bool IsArglist(const ExprNode* node) {
    return node->Is(Symbol::kArglist) && node->children.size() == 1;
}

/// The const var, or `null`, that the path names at the root.
std::optional<AccessPathId> FindGlobal(const Generation& compile, SymbolSpan path) {
    // The use is a passing node that names the root as its parent and takes the index after the
    // last child, without being added there. This gives the lookup a place to start from.
    SyntaxNode use{.parent = &compile.tree.root, .index = static_cast<uint32_t>(compile.tree.root.children.size())};
    use.SetPathLiteral(compile.tree.paths.Intern(path));
    const ResolvedReference reference = ResolveReference(compile, use);
    if (reference.status != ReferenceStatus::kResolved) return std::nullopt;
    return reference.id;
}

std::optional<float> FoldUnary(Symbol operation, float a) {
    switch (operation) {
        case Symbol::kMinus: return -a;
        case Symbol::kBitNot: return BitNot(a, kIntegerMask24);
        case Symbol::kNot: return a == 0 ? 1.0f : 0.0f;
        default: return std::nullopt;
    }
}

// A division or remainder without a defined result gives nothing, as does an operator not listed,
// and FoldNumber then reports that a constant was expected.
std::optional<float> FoldBinary(Symbol operation, float a, float b) {
    switch (operation) {
            // clang-format off
        case Symbol::kPlus: return a + b;
        case Symbol::kMinus: return a - b;
        case Symbol::kMultiply: return a * b;
        case Symbol::kDivide: return b != 0 ? std::optional(a / b) : std::nullopt;
        case Symbol::kModulo: return IsRemainderDefined(b) ? std::optional(Remainder(a, b)) : std::nullopt;
        case Symbol::kFloatModulo: return b != 0 ? std::optional(FloatMod(a, b)) : std::nullopt;
        case Symbol::kBitAnd: return BitAnd(a, b, kIntegerMask24);
        case Symbol::kBitOr: return BitOr(a, b, kIntegerMask24);
        case Symbol::kBitXor: return BitXor(a, b, kIntegerMask24);
        default: return std::nullopt;
            // clang-format on
    }
}

// Takes one separator at most. Callers look again at what follows, which is how a trailing comma
// comes to be allowed.
bool SkipSeparators(TokenStream& tokens) {
    if (!tokens.At(TokenKind::kComma) && !tokens.At(TokenKind::kStatementEnd)) return false;
    tokens.NextPlain();
    return true;
}

/// Steps into `list(` or `{`, and answers with what must close the list.
std::optional<TokenKind> OpenPopList(TokenStream& tokens) {
    if (tokens.At(Symbol::kList)) {
        tokens.NextPlain();
        if (!tokens.At(TokenKind::kLeftParen)) {
            tokens.ParseError("expected (");
            return std::nullopt;
        }
    } else if (!tokens.At(TokenKind::kLeftBrace)) {
        // A bare list has no closing bracket, and kEnd stands for that.
        return TokenKind::kEnd;
    }
    const TokenKind closer = MatchingBracket(tokens.Token().kind);
    tokens.NextPlain();
    return closer;
}

/// What each closing bracket of a pop list says when it is missing or out of place.
struct PopListCloser {
    TokenKind kind;
    const char* missing;
    const char* stray;
};
constexpr PopListCloser kPopListClosers[] = {
    {TokenKind::kRightParen, "expected )", "unexpected )"},
    {TokenKind::kRightBrace, "expected }", "unexpected }"},
};

// Stray brackets are looked for first, so a list opened with ( and ended with } says "unexpected
// }" and not "expected )". A bare list has no bracket to miss and can only meet a stray one. Code
// behind the closing bracket is refused.
bool ClosePopList(TokenStream& tokens, TokenKind closer) {
    for (const PopListCloser& bracket : kPopListClosers) {
        if (tokens.At(bracket.kind) && closer != bracket.kind) return tokens.ParseError("%s", bracket.stray);
    }
    for (const PopListCloser& bracket : kPopListClosers) {
        if (!tokens.At(bracket.kind) && closer == bracket.kind) return tokens.ParseError("%s", bracket.missing);
    }
    if (closer != TokenKind::kEnd) tokens.NextPlain();
    return tokens.At(TokenKind::kEnd) || tokens.ParseError("unexpected code after pop list");
}

}  // namespace

std::nullopt_t ConstantParser::Fail(const char* message) const {
    tokens.ParseError("%s", message);
    return std::nullopt;
}

std::optional<Value> ConstantParser::ParseConstValue() {
    // The nodes of the expression before are given up for reuse here, so none may be kept from one
    // call to the next.
    pool.Recycle();
    const ExprNode* node = ExpressionParser(tokens, pool).ParseExpression({.slashNeverDivides = true});
    return node ? ExprToValue(*node) : std::nullopt;
}

// A file can stand as the type by itself, while a path has to name a known type and may carry
// edits in braces. The type is settled first because the edits look up their names in it. The pop
// enters the database only after all of this has succeeded.
std::optional<MapPopId> ConstantParser::ParseMapPop() {
    MapPop pop;
    if (tokens.At(TokenKind::kCharText)) {
        const std::optional<Value> file = FileValue(tokens.Token().text);
        if (!file) return std::nullopt;
        pop.type = *file;
        tokens.Next();
    } else {
        SymbolPath path;
        const SyntaxNode* type = ParsePath(tokens, path) ? FindType(path, "undefined type: ") : nullptr;
        if (!type) return std::nullopt;
        pop.type = ConstantToValue(compile.report, *type);
        if (tokens.At(TokenKind::kLeftBrace) && !ParseEdits(*type, pop)) return std::nullopt;
    }
    return compile.database.mapPops.Add(std::move(pop));
}

// Starts on the opening brace and leaves the stream behind the closing one. The statement end is
// optional after the last edit, so {a = 1; b = 2} gives two overrides in that order, and {} gives
// none. A name given twice is added twice.
bool ConstantParser::ParseEdits(const SyntaxNode& type, MapPop& pop) {
    tokens.NextPlain();
    while (!tokens.At(TokenKind::kRightBrace)) {
        if (!tokens.At(TokenKind::kWord)) return tokens.ParseError("expected variable name");
        const std::optional<StringId> name = FindVarName(type, tokens.Token().symbol);
        if (!name) return false;
        tokens.Next();
        if (!tokens.At(Symbol::kAssign)) return tokens.ParseError("expected =");
        tokens.Next();
        const std::optional<Value> value = ParseConstValue();
        if (!value) return false;
        pop.overrides.push_back({*name, *value});

        if (tokens.At(TokenKind::kStatementEnd)) {
            tokens.NextPlain();
        } else if (!tokens.At(TokenKind::kRightBrace)) {
            return tokens.ParseError("expected }");
        }
    }
    tokens.Next();
    return true;
}

const SyntaxNode* ConstantParser::FindType(SymbolSpan path, const char* complaint) {
    const SyntaxNode* type = ResolveTypePath(compile.tree, compile.tree.root, path);
    // Being found in the tree is not enough: a node without a cell constant counts as undefined,
    // as callers go on to turn the type into a value.
    if (type && CellConstant(*type)) return type;
    const std::string text = PathToText(compile.lexer, path);
    tokens.ParseError("%s%s", complaint, text.c_str());
    compile.report.NoteUndefinedType(text.c_str());
    return nullptr;
}

std::optional<StringId> ConstantParser::FindVarName(const SyntaxNode& type, Symbol name) {
    if (const std::optional<AccessStep> var = LookupVarOfType(compile, name, type)) {
        // For a builtin var the id is already that of the name. For others it belongs to a var
        // definition, from which the name is fetched.
        return var->flags.Has(VarFlag::kBuiltin) ? var->id : compile.database.GetVarDefName(var->id);
    }
    tokens.ParseError("invalid variable name: %s", compile.lexer.GetSymbolName(name));
    return std::nullopt;
}

std::optional<Value> ConstantParser::ExprToValue(const ExprNode& node) {
    switch (node.symbol) {
            // clang-format off
        case Symbol::kNone: break;
        case Symbol::kList: return ListValue(node.children);
        case Symbol::kNewlist: return NewListValue(node.children);
        case Symbol::kMatrix: return MatrixValue(node.children);
        case Symbol::kNew: return NewValue(node.children);
        case Symbol::kFilter: return FilterValue(node.children);
        default: return FoldNumber(node);
    }
    switch (node.literal) {
        case LiteralKind::kNumber: return MakeNumberValue(node.number);
        case LiteralKind::kText:
        case LiteralKind::kRawText: return TextValue(node);
        case LiteralKind::kFile: return FileValue(node.text);
        case LiteralKind::kPath: return PathValue(node);
        default: return Fail("expected a constant");
            // clang-format on
    }
}

std::optional<Value> ConstantParser::TextValue(const ExprNode& node) {
    std::string text = node.text;
    // Raw text skips the macros. For other text they are applied to a copy, as the node is const.
    const std::string mistake = node.literal == LiteralKind::kText ? ApplyTextMacrosExpr(text) : "";
    if (!mistake.empty()) return Fail(mistake.c_str());
    return MakeRefValue(EnterText(compile.database, compile.report, text), ValueTag::kString);
}

std::optional<Value> ConstantParser::FileValue(std::string_view name) {
    const ResolvedResource file = compile.resources.Resolve(name, tokens.Position().file);
    if (file.value.IsNull()) return Fail(file.message ? file.message : "invalid file");
    // A message beside a usable file is only a warning; a null value is what makes the file fail.
    if (file.message) compile.report.WarningAt(tokens.Position(), Warning::kBadCacheFile, "%s", file.message);
    return file.value;
}

std::optional<Value> ConstantParser::PathValue(const ExprNode& node) {
    // A const var comes before a type of the same path. Once a var is found, types are not tried
    // any more: if it has no constant value, that is an error.
    if (const std::optional<AccessPathId> global = FindGlobal(compile, node.path)) {
        const std::optional<Value> value = VarPathConstValue(compile, *global);
        if (!value) tokens.ParseError("expected constant: %s", PathToText(compile.lexer, node.path).c_str());
        return value;
    }
    const SyntaxNode* type = FindType(node.path, "bad type or variable: ");
    if (!type) return std::nullopt;
    return node.children.empty() ? ConstantToValue(compile.report, *type) : ModifiedTypeValue(*type, node.children);
}

// Builds the same kind of record as ParseMapPop does for a braced type, but from parsed nodes, and
// gives a reference to it. One bad assignment discards the pop, as it is added only at the end.
std::optional<Value> ConstantParser::ModifiedTypeValue(const SyntaxNode& type, Operands assignments) {
    MapPop pop{ConstantToValue(compile.report, type)};
    for (const ExprNode* assignment : assignments) {
        if (!IsAssignment(assignment)) return Fail("bad assignment");
        const Symbol var = assignment->children[0]->SingleName();
        if (var == Symbol::kNone) return Fail("expected variable name in assignment");
        const std::optional<StringId> name = FindVarName(type, var);
        const std::optional<Value> value = name ? ExprToValue(*assignment->children[1]) : std::nullopt;
        if (!value) return std::nullopt;
        pop.overrides.push_back({*name, *value});
    }
    return MakeRefValue(compile.database.mapPops.Add(std::move(pop)), ValueTag::kResourceRef);
}

// An arglist is replaced by its one argument, so the result has one value for each operand but no
// trace of the wrapping. Callers to which it matters look at the nodes themselves. The first
// operand that fails ends the work, and no partial result is given.
std::optional<std::vector<Value>> ConstantParser::ValuesOf(Operands operands) {
    std::vector<Value> values;
    for (const ExprNode* operand : operands) {
        const std::optional<Value> value = ExprToValue(IsArglist(operand) ? *operand->children[0] : *operand);
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

std::optional<Value> ConstantParser::ListValue(Operands elements) {
    if (std::ranges::none_of(elements, IsAssignment)) {
        const auto values = ValuesOf(elements);
        return values ? std::optional(Construct(compile, Opcode::kList, *values)) : std::nullopt;
    }
    std::vector<Value> pairs;
    for (const ExprNode* element : elements) {
        // An element without a key gets its position, counted from 1 with keyed elements included.
        // In list("a", b = 5, "c") the keys are 1, the text b, and 3: by the third element pairs
        // holds four values, and 4 / 2 + 1 is 3.
        std::optional<Value> key = MakeNumberValue(static_cast<float>(pairs.size() / 2 + 1));
        if (IsAssignment(element)) {
            const Symbol name = element->children[0]->SingleName();
            // A single name on the left is taken as text and not looked up as a var. Anything else
            // on the left is evaluated.
            key = name == Symbol::kNone
                      ? ExprToValue(*element->children[0])
                      : MakeRefValue(EnterText(compile.database, compile.report, compile.lexer.GetSymbolName(name)),
                                     ValueTag::kString);
            element = element->children[1];
        }
        const std::optional<Value> value = key ? ExprToValue(*element) : std::nullopt;
        if (!value) return std::nullopt;
        pairs.insert(pairs.end(), {*key, *value});
    }
    return Construct(compile, Opcode::kAssocList, std::move(pairs));
}

std::optional<Value> ConstantParser::NewListValue(Operands types) {
    // A type with edits is a kResourceRef, made by ModifiedTypeValue, and passes as a type too.
    const auto isType = [](Value value) { return IsTypePathTag(value.tag) || value.Is(ValueTag::kResourceRef); };
    const auto values = ValuesOf(types);
    if (!values) return std::nullopt;
    if (!std::ranges::all_of(*values, isType)) return Fail("list must contain type values");
    return Construct(compile, Opcode::kNewList, *values);
}

std::optional<Value> ConstantParser::MatrixValue(Operands numbers) {
    if (numbers.size() != kIdentityTransform.size()) return Fail("matrix must contain six numbers");
    const auto values = ValuesOf(numbers);
    if (!values) return std::nullopt;
    if (!std::ranges::all_of(*values, &Value::IsNumber)) return Fail("matrix must contain numbers");
    return Construct(compile, Opcode::kMatrix, *values);
}

std::optional<Value> ConstantParser::NewValue(Operands operands) {
    if (operands.empty()) return Fail("expected a type expression");
    const auto values = ValuesOf(operands);
    if (!values) return std::nullopt;
    // ValuesOf has already unwrapped the arglist, so the opcode alone records that the second
    // value came from one.
    return Construct(compile, operands.size() == 2 && IsArglist(operands[1]) ? Opcode::kNewArglist : Opcode::kNew,
                     *values);
}

std::optional<Value> ConstantParser::FilterValue(Operands operands) {
    if (operands.size() != 1 || !IsArglist(operands[0])) return Fail("expected arglist for filter");
    const auto values = ValuesOf(operands);
    return values ? std::optional(Construct(compile, Opcode::kFilter, *values)) : std::nullopt;
}

std::optional<Value> ConstantParser::FoldNumber(const ExprNode& node) {
    if (!IsOperator(node.symbol) || node.children.empty()) return Fail("expected a constant");
    const auto values = ValuesOf(node.children);
    if (!values) return std::nullopt;
    if (!std::ranges::all_of(*values, &Value::IsNumber)) return Fail("expected a constant");

    // Folds from the left: minus over the operands 10, 3 and 2 gives 7 and then 5. A lone operand
    // takes the unary form instead, and a step without a result stops the loop.
    std::optional<float> result = values->front().AsNumber();
    if (values->size() == 1) result = FoldUnary(node.symbol, *result);
    for (size_t i = 1; result && i < values->size(); ++i) {
        result = FoldBinary(node.symbol, *result, (*values)[i].AsNumber());
    }
    if (!result) return Fail("expected a constant");
    return MakeNumberValue(*result);
}

// Several values make a list: 1, 2 is read as list(1, 2), and a trailing separator adds nothing.
// Values with no separator between them give no result.
std::optional<Value> ParseConstExpr(const Generation& compile, std::string_view text) {
    TokenText tokens({compile.lexer, compile.tree, compile.report}, text);
    ConstantParser parser(compile, tokens);
    std::vector<Value> values;
    do {
        const std::optional<Value> value = parser.ParseConstValue();
        if (!value) return std::nullopt;
        values.push_back(*value);
    } while (SkipSeparators(tokens) && !tokens.At(TokenKind::kEnd));

    if (!tokens.At(TokenKind::kEnd)) return std::nullopt;
    return values.size() == 1 ? values.front() : Construct(compile, Opcode::kList, std::move(values));
}

std::optional<std::vector<MapPopId>> ParsePopList(const Generation& compile, std::string_view text) {
    TokenText tokens({compile.lexer, compile.tree, compile.report}, text);
    std::vector<MapPopId> pops;
    // The word null gives an empty list, which is a success and differs from no result at all.
    // Nothing may follow it.
    if (tokens.At(Symbol::kNull)) {
        tokens.NextPlain();
        return ClosePopList(tokens, TokenKind::kEnd) ? std::optional(pops) : std::nullopt;
    }
    const std::optional<TokenKind> closer = OpenPopList(tokens);
    if (!closer) return std::nullopt;
    for (ConstantParser parser(compile, tokens); parser.AtMapPop();) {
        const std::optional<MapPopId> pop = parser.ParseMapPop();
        if (!pop) return std::nullopt;
        pops.push_back(*pop);
        if (!SkipSeparators(tokens)) break;
    }
    return ClosePopList(tokens, *closer) ? std::optional(pops) : std::nullopt;
}

}  // namespace orvak::builder
