/*
 * Sets up a parser for one text, gathers its messages and drives the two ways of reading:
 * definitions into a tree, or a proc's source into code. `Begin` loads the first token, which
 * `ParseAll` and `CompileProc` expect to find waiting. Lexer messages and parser errors meet in
 * `AddError`, so a single count decides whether a reading succeeded.
 */
#include "script/kernel/script_parser_data.h"

#include <cstdarg>

#include "script/kernel/script_proc.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {

void QXSLexer::PrintDebug(const char* text) {
    owner.AddError(text);
}

void QXSLexer::PrintError(const char* text) {
    owner.AddError(text);
}

bool QXSLexer::MayAccessFile(const std::string& path) {
    return owner.kernel && owner.kernel->MayReadFile(path);
}

// Plain member destruction would recurse once per link and could exhaust the stack on a long sum.
// Here each link gives up its `first` before it is freed, so the depth stays constant. A link with
// other holders ends the loop, since it outlives this release.
QXSExpressionData::~QXSExpressionData() {
    QXSValue rest = std::move(first);
    while (auto* link = rest.As<QXSExpressionData>()) {
        if (link->RefCount() != 1) break;
        // The operand is moved out through a local because assigning to `rest` may free the link
        // that contains it.
        QXSValue inner = std::move(link->first);
        rest = std::move(inner);
    }
}

QXSParserData::QXSParserData(QXSKernelData* kernel)
    : kernel(kernel), errorText(QXSValue::String("")), lexer(std::make_unique<QXSLexer>(*this)) {}

QXSParserData::~QXSParserData() = default;

void QXSParserData::SetSourceName(std::string_view name, int32_t offset) {
    sourceName = name;
    lineOffset = offset;
}

bool QXSParserData::Begin(std::string_view text) {
    errorCount = 0;
    errorText = QXSValue::String("");
    lexer->Reset();
    lexer->LimitPrintedMessages(kMostPrintedWorldTextMessages);
    lexer->SetFullNumbers(true);
    // Set once and kept by later calls, so further texts read into the same root.
    if (!contextNode && kernel) contextNode = &kernel->Definitions();
    lexer->PushMacroText(text);
    lexer->SetLine(1);
    Next();
    return true;
}

bool QXSParserData::ParseAll(QXSCodeTree* node) {
    if (!node) node = contextNode;
    if (!node) return Error("no definitions to read into");
    if (!ParseBlock(*node)) return false;
    if (!Is(TokenKind::kEnd)) return ErrorPrintf("unexpected characters: %s", TokenText().c_str());
    // Parsing can reach the end of the text although messages were added on the way; those still
    // make it fail.
    return errorCount == 0;
}

bool QXSParserData::CompileProc(QXSProcData& target) {
    proc = &target;
    scopes.clear();
    uint32_t depth = 0;
    const bool keep = target.KeepsResult();
    bool compiled = ParseStatementList(keep, depth);
    // `depth` counts the values left on the stack; with none there, popping into the result would
    // have nothing to take.
    if (compiled && keep && depth > 0) target.EmitOp(ScriptOp::kSetResult);
    if (compiled) target.EmitOp(ScriptOp::kEnd);
    if (compiled && !Is(TokenKind::kEnd)) compiled = ErrorPrintf("unexpected characters: %s", TokenText().c_str());
    proc = nullptr;
    return compiled && errorCount == 0;
}

const QXSValue& QXSParserData::ErrorText() {
    lexer->ReportUnprintedMessages();
    return errorText;
}

void QXSParserData::AddError(std::string_view line) {
    ++errorCount;
    errorText.Data()->AppendRaw(line);
}

std::string QXSParserData::ErrorLocation() const {
    const std::string file = sourceName.empty() ? lexer->GetFileName() : sourceName;
    return StrFormat("%s:%u:", file.c_str(), static_cast<uint32_t>(int64_t{lexer->GetLine()} + lineOffset));
}

bool QXSParserData::NestingError() {
    return Error("internal error: expression stack overflow");
}

bool QXSParserData::Error(std::string_view message) {
    // The length is passed along because a string view need not end in a zero byte.
    AddError(StrFormat("%serror at '%s': %.*s\n", ErrorLocation().c_str(), TokenText().c_str(),
                       static_cast<int>(message.size()), message.data()));
    return false;
}

bool QXSParserData::ErrorPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = StrFormatV(format, arguments);
    va_end(arguments);
    AddError(StrCat(ErrorLocation(), message, "\n"));
    return false;
}

bool QXSParserData::IsNameWord() const {
    if (token.kind != TokenKind::kWord) return false;
    const char* name = lexer->GetSymbolName(token.symbol);
    return name && !IsOperator(token.symbol) && *name != '\0';
}

void QXSParserData::SkipSemicolons() {
    while (Is(TokenKind::kStatementEnd)) Next();
}

}  // namespace orvak
