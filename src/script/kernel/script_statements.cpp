// The statements of procs, compiled as they are read.

#include "script/kernel/script_parser_data.h"
#include "script/kernel/script_proc.h"
#include "script/script_files/depth_guard.h"

namespace orvak {

bool QXSParserData::CanStartStatement() const {
    using enum TokenKind;
    return CanStartOperand() || token.kind == kLeftBrace || token.kind == kStatementEnd || Is(Symbol::kMinus) ||
           Is(Symbol::kDivide) || Is(Symbol::kNew);
}

bool QXSParserData::ParseStatementList(bool keep, uint32_t& depth) {
    scopes.push_back({scopes.empty() ? ScopeKind::kProc : ScopeKind::kBlock, {}});
    bool isParsed = true;
    while (isParsed && CanStartStatement()) isParsed = ParseStatement(keep, depth);
    scopes.pop_back();
    return isParsed;
}

bool QXSParserData::ParseStatement(bool keep, uint32_t& depth) {
    const DepthGuard level(nesting);
    if (nesting > kMaxNesting) return NestingError();
    if (Is(TokenKind::kStatementEnd)) {
        Next();
        return true;
    }
    if (Is(Symbol::kReturn)) return ParseReturn(depth);
    if (Is(Symbol::kIf)) return ParseIf(keep, depth);
    if (Is(Symbol::kVar)) return ParseVar(depth);
    if (Is(TokenKind::kLeftBrace)) return ParseBlockStatement(keep, depth);
    QXSValue expression;
    if (!ParseExpression(expression)) return false;
    if (!GenerateCode(expression, keep, depth)) return false;
    // The "()" that begins the source of a proc with a body stands before the body's brace.
    return (expression.IsEmpty() && Is(TokenKind::kLeftBrace)) || EndStatement();
}

bool QXSParserData::EndStatement() {
    if (Is(TokenKind::kStatementEnd)) {
        SkipSemicolons();
        return true;
    }
    if (Is(TokenKind::kRightParen) || Is(TokenKind::kRightBrace) || Is(TokenKind::kEnd)) return true;
    return Error("end of statement expected");
}

bool QXSParserData::ParseReturn(uint32_t& depth) {
    Next();
    if (Is(TokenKind::kWord) || Is(TokenKind::kLeftParen) || Is(TokenKind::kText) || Is(TokenKind::kRawText) ||
        token.IsNumber()) {
        QXSValue expression;
        if (!ParseExpression(expression)) return false;
        if (!GenerateCode(expression, true, depth) || depth != 1) return Error("missing expression");
        proc->EmitOp(ScriptOp::kSetResult);
        depth = 0;
    }
    proc->EmitOp(ScriptOp::kEnd);
    return EndStatement();
}

bool QXSParserData::ParseIf(bool keep, uint32_t& depth) {
    Next();
    if (!Is(TokenKind::kLeftParen)) return ErrorPrintf("expecting %s", TokenKindText(TokenKind::kLeftParen));
    Scan();
    QXSValue condition;
    if (!ParseExpression(condition)) return false;
    SkipSemicolons();
    if (!Is(TokenKind::kRightParen)) return ErrorPrintf("expecting %s", TokenKindText(TokenKind::kRightParen));
    Next();
    if (!GenerateCode(condition, true, depth) || depth != 1) return Error("missing expression");
    depth = 0;
    proc->EmitOp(ScriptOp::kJumpIfFalse);
    const uint32_t toElse = proc->EmitJumpPlaceholder();

    uint32_t thenDepth = 0;
    if (!ParseStatement(keep, thenDepth)) return false;
    SkipSemicolons();
    if (!Is(Symbol::kElse)) {
        depth = thenDepth;
        return PatchJump(toElse);
    }
    Next();
    proc->EmitOp(ScriptOp::kJump);
    const uint32_t toEnd = proc->EmitJumpPlaceholder();
    if (!PatchJump(toElse)) return false;
    uint32_t elseDepth = 0;
    if (!ParseStatement(keep, elseDepth)) return false;
    depth = std::max(thenDepth, elseDepth);
    return PatchJump(toEnd);
}

bool QXSParserData::PatchJump(uint32_t position) {
    return proc->PatchJump(proc->CodeSize(), position) || Error("proc too large");
}

bool QXSParserData::ParseBlockStatement(bool keep, uint32_t& depth) {
    Scan();
    if (!ParseStatementList(keep, depth)) return false;
    if (!Is(TokenKind::kRightBrace)) return ErrorPrintf("expecting %s", TokenKindText(TokenKind::kRightBrace));
    Next();
    SkipSemicolons();
    return true;
}

bool QXSParserData::ParseVar(uint32_t& depth) {
    Next();
    if (Is(Symbol::kDivide)) Next();
    if (!Is(TokenKind::kLeftBrace)) {
        for (;;) {
            if (!ParseDeclaration(depth)) return false;
            if (!Is(TokenKind::kComma)) return EndStatement();
            Next();
        }
    }
    Scan();
    while (!Is(TokenKind::kRightBrace)) {
        if (Is(TokenKind::kStatementEnd) || Is(TokenKind::kComma)) {
            Next();
        } else if (Is(TokenKind::kEnd)) {
            return ErrorPrintf("expecting %s", TokenKindText(TokenKind::kRightBrace));
        } else if (!ParseDeclaration(depth)) {
            return false;
        }
    }
    Next();
    SkipSemicolons();
    return true;
}

/// [modifiers/][type/]name [= value]
bool QXSParserData::ParseDeclaration(uint32_t& depth) {
    VarDef definition;
    std::string name;
    if (!ParseDeclaredName(definition, name)) return false;
    if (!scopes.empty() && scopes.back().variables.contains(name)) return Error("duplicate definition");
    if (!NewVarIndex(definition)) return false;
    const VarDef& declared = scopes.back().variables.emplace(name, definition).first->second;
    if (!Is(Symbol::kAssign)) return true;

    Next();
    QXSValue value;
    if (!ParseAssignment(value)) return false;
    return GenerateInitialValue(declared, std::move(value), depth);
}

/// The modifiers and the type path go to the definition; the last word is the name.
bool QXSParserData::ParseDeclaredName(VarDef& definition, std::string& name) {
    if (Is(Symbol::kDivide)) Next();
    std::vector<std::string> words;
    for (;;) {
        if (!IsNameWord()) return Error("missing expression");
        const Symbol word = token.symbol;
        if (words.empty() && word == Symbol::kConst) {
            definition.isConst = true;
        } else if (words.empty() && (word == Symbol::kStatic || word == Symbol::kGlobal)) {
            definition.isStatic = true;
        } else if (words.empty() && word == Symbol::kTmp) {
            definition.isTmp = true;
        } else {
            words.emplace_back(lexer->GetSymbolName(word));
        }
        Next();
        if (!Is(Symbol::kDivide)) break;
        Next();
    }
    if (words.empty()) return Error("missing expression");
    name = words.back();
    words.pop_back();
    for (const std::string& typeWord : words) definition.typePath.Append(QXSValue(new QXSPathData('/', typeWord)));
    return true;
}

bool QXSParserData::GenerateInitialValue(const VarDef& declared, QXSValue value, uint32_t& depth) {
    const ScriptOp variableOp = declared.kind == ScopeKind::kProc ? ScriptOp::kProcVariable : ScriptOp::kBlockVariable;
    QXSValue assignment(new QXSExpressionData(
        ScriptOp::kAssign, QXSValue(new QXSExpressionData(variableOp, QXSValue::Number(declared.index))),
        std::move(value)));
    if (declared.kind == ScopeKind::kBlock) return GenerateCode(assignment, false, depth);

    // A proc's variable is given its first value only while it has none.
    DropValues(depth);
    proc->EmitOp(ScriptOp::kProcVariable);
    proc->EmitNumber(declared.index);
    proc->EmitOp(ScriptOp::kIsNull);
    proc->EmitOp(ScriptOp::kJumpIfFalse);
    const uint32_t skip = proc->EmitJumpPlaceholder();
    return GenerateCode(assignment, false, depth) && PatchJump(skip);
}

bool QXSParserData::NewVarIndex(VarDef& definition) {
    if (scopes.empty() || !proc) return Error("internal error -- NewVarIndex()");
    definition.kind = scopes.back().kind;
    definition.index = definition.kind == ScopeKind::kProc ? proc->NewProcVariable() : proc->NewBlockVariable();
    return true;
}

}  // namespace orvak
