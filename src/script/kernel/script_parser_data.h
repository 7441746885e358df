#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "script/kernel/script_object.h"
#include "script/kernel/script_op.h"

namespace orvak {

class QXSParserData;
class QXSProcData;

/// The lexer of one script parser. It gathers every message in the parser's error text, and reads no file that the
/// kernel's file check refuses.
class QXSLexer : public QXLexer {
public:
    explicit QXSLexer(QXSParserData& owner) : owner(owner) {}

protected:
    void PrintDebug(const char* text) override;
    void PrintError(const char* text) override;
    void RaiseErrorLevel(int) override {}
    void IncludeOtherFile(const char* path) override { IncludeFile(path); }
    bool MayAccessFile(const std::string& path) override;

private:
    QXSParserData& owner;
};

/// An expression of a proc being compiled: an operation on up to two operands, or a call with arguments.
class QXSExpressionData final : public QXSValueData {
public:
    QXSExpressionData(ScriptOp op, QXSValue first, QXSValue second = {})
        : op(op), first(std::move(first)), second(std::move(second)) {}
    /// Lets a long chain of first operands go link by link.
    ~QXSExpressionData() override;

    QXSValue Clone() const override { return QXSValue(); }
    ScriptType TypeCode() const override { return ScriptType::kExpression; }
    void Clear() override {}
    void Print(std::string&, uint32_t) const override {}
    bool Equals(const QXSValueData&) const override { return false; }

    ScriptOp op;
    QXSValue first;
    QXSValue second;
    QXSValue third;
    std::vector<QXSValue> arguments;
};

/// Reads the texts of the script language: definitions into a kernel's tree, and the source of a proc into its code.
/// Every message is a line of the error text; nothing is thrown. Input that nests too deeply is refused with a message.
class QXSParserData {
public:
    /// The kernel may be null: then there is no tree, and no file can be read.
    explicit QXSParserData(QXSKernelData* kernel);
    ~QXSParserData();

    QXSParserData(const QXSParserData&) = delete;
    QXSParserData& operator=(const QXSParserData&) = delete;

    /// Starts on a text, forgetting the last one.
    bool Begin(std::string_view text);
    /// Reads definitions into the node, or the tree's root, to the end of the text. False after any error.
    [[nodiscard]] bool ParseAll(QXSCodeTree* node = nullptr);
    /// Compiles the text into the proc's code.
    [[nodiscard]] bool CompileProc(QXSProcData& proc);

    /// Error lines name this file and add the offset to their lines.
    void SetSourceName(std::string_view name, int32_t lineOffset);

    /// Ends with how many of the lexer's messages it held back.
    const QXSValue& ErrorText();
    uint32_t ErrorCount() const { return errorCount; }
    QXSKernelData* GetKernel() const { return kernel; }

    /// Adds "file:line:error at 'token': message" and returns false.
    bool Error(std::string_view message);
    /// Adds "file:line:" and the message, and returns false.
    [[gnu::format(printf, 2, 3)]] bool ErrorPrintf(const char* format, ...);

private:
    friend class QXSLexer;

    enum class ScopeKind : uint8_t { kProc = 0, kBlock = 1 };

    struct VarDef {
        QXSValue typePath;
        bool isConst = false;
        bool isStatic = false;
        bool isTmp = false;
        uint32_t index = 0;
        ScopeKind kind = ScopeKind::kProc;
    };

    struct Scope {
        ScopeKind kind;
        std::map<std::string, VarDef, std::less<>> variables;
    };

    /// Blocks, statements and expressions nest no deeper than this, nor the brackets of a proc's source.
    static constexpr uint32_t kMaxNesting = 200;

    void AddError(std::string_view line);
    /// Reports input that nests deeper than `kMaxNesting`; false.
    bool NestingError();
    std::string ErrorLocation() const;
    void Next() { lexer->NextToken(token); }
    void Scan() { lexer->ScanToken(token); }
    bool Is(TokenKind kind) const { return token.kind == kind; }
    bool Is(Symbol symbol) const { return token.kind == TokenKind::kWord && token.symbol == symbol; }
    bool IsNameWord() const;
    std::string TokenText() const { return lexer->GetTokStr(token); }
    void SkipSemicolons();

    // script_definitions_text.cpp
    bool ParseBlock(QXSCodeTree& node);
    bool ParseItem(QXSCodeTree& node);
    QXSValue ReadPath();
    bool ReadValue(QXSCodeTree& node);
    bool ReadConstant(QXSValue& value, bool& consumed);
    /// The number token as a value; false, reported, when its text is no number.
    bool ReadNumber(QXSValue& value);
    bool CaptureProc(QXSCodeTree& node, bool hasBody);
    bool ScanProcText(bool hasBody, size_t& endPosition);
    std::string CleanSource(std::string source) const;
    bool ParseQuotedText(QXSValue& value);

    // script_expressions.cpp
    bool ParseExpression(QXSValue& slot);
    bool ParseAssignment(QXSValue& slot);
    bool ParseSum(QXSValue& slot);
    bool ParseProduct(QXSValue& slot);
    bool ParseNegation(QXSValue& slot);
    bool ParsePostfix(QXSValue& slot);
    bool ParseOperand(QXSValue& slot);
    bool ParseEmbeddedText(QXSValue& slot);
    bool ParseEmbeddedExpression(std::string_view rest, std::vector<QXSValue>& arguments, size_t& consumed);
    bool ParseVariable(QXSValue& slot);
    bool CanStartOperand() const;
    const VarDef* FindVariable(std::string_view name) const;

    // script_statements.cpp
    bool ParseStatementList(bool keep, uint32_t& depth);
    bool ParseStatement(bool keep, uint32_t& depth);
    bool ParseReturn(uint32_t& depth);
    bool ParseIf(bool keep, uint32_t& depth);
    bool ParseVar(uint32_t& depth);
    bool ParseDeclaration(uint32_t& depth);
    bool ParseDeclaredName(VarDef& definition, std::string& name);
    bool GenerateInitialValue(const VarDef& declared, QXSValue value, uint32_t& depth);
    bool ParseBlockStatement(bool keep, uint32_t& depth);
    bool EndStatement();
    bool CanStartStatement() const;
    bool NewVarIndex(VarDef& definition);

    // script_code_generator.cpp
    /// Drops the values that earlier code left on the stack.
    void DropValues(uint32_t& depth);
    bool GenerateCode(const QXSValue& value, bool keep, uint32_t& depth);
    bool GenerateOperand(const QXSValue& value);
    bool GenerateExpression(const QXSExpressionData& expression, bool keep, uint32_t& depth);
    bool GenerateChain(const QXSExpressionData& expression, uint32_t& depth);
    bool GenerateAssignment(const QXSExpressionData& expression, bool keep, uint32_t& depth);
    bool GenerateValue(const QXSValue& value, bool keep, uint32_t& depth);
    bool PatchJump(uint32_t position);

    QXSKernelData* kernel;
    uint32_t errorCount = 0;
    QXSValue errorText;
    std::string sourceName;
    int32_t lineOffset = 0;
    LexToken token;
    std::unique_ptr<QXSLexer> lexer;
    QXSCodeTree* contextNode = nullptr;
    QXSProcData* proc = nullptr;
    std::vector<Scope> scopes;
    uint32_t nesting = 0;  ///< Of the blocks, statements and expressions being read.
};

}  // namespace orvak
