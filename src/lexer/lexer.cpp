/*
 * Keeps the stack of inputs that characters are read from, and counts and prints messages. The
 * position in the top input lives in the lexer's own members; PushInput saves it into the input
 * being covered, and PopInput brings it back. A push is complete only after StartReading, which
 * steps to the first character. At its end, an input with popsAtEnd is popped by AdvanceSlowly
 * unless it is marked, while the others stay until they are popped explicitly. NestedText builds
 * on this stack to read a text under modes and a layout of its own.
 */
#include "lexer/lexer.h"

#include <algorithm>
#include <cstdarg>
#include <span>

#include "lexer/characters.h"
#include "lexer/preprocessor.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Starts at the stream's present position. A read error ends the loop just as the end of the file
// does, and what was read until then is returned.
std::string ReadRest(std::FILE* stream) {
    std::string contents;
    char buffer[BUFSIZ];
    while (const size_t count = std::fread(buffer, 1, sizeof buffer, stream)) contents.append(buffer, count);
    return contents;
}

}  // namespace

QXLexer::QXLexer() : preprocessor(std::make_unique<QXPreprocessor>(*this)) {}

// Defined here because the header only declares QXPreprocessor, and unique_ptr needs the whole
// type to delete it.
QXLexer::~QXLexer() = default;

// Macros are looked up by Symbol, so the preprocessor is replaced together with the symbol table.
// lastInputId runs on, so that an old id cannot match a later input, and the print limit is kept
// too.
void QXLexer::Reset() {
    CloseAllInputs();
    line = 0;
    file = kNoFile;
    modes = {};
    spaceBefore = false;
    errorCount = 0;
    warningCount = 0;
    printedMessages = 0;
    unprintedMessages = 0;
    files = {};
    symbols = {};
    preprocessor = std::make_unique<QXPreprocessor>(*this);
}

// Leaves cursor and limit on the input below, so StartReading must follow at once. No limit is
// saved, since PopInput works it out from the text. Popped entries are reused, and the Input
// objects keep their addresses when the vector grows.
QXLexer::Input& QXLexer::PushInput(uint32_t firstLine, FileIndex inputFile, bool popsAtEnd) {
    if (inputCount > 0) {
        Top().cursor = cursor;
        Top().covered = current;
        Top().line = line;
    }
    if (inputCount++ == inputs.size()) inputs.push_back(std::make_unique<Input>());
    Top() = Input();
    Top().id = InputId{++lastInputId};
    Top().popsAtEnd = popsAtEnd;
    Top().file = file = inputFile;
    line = firstLine;
    return Top();
}

InputId QXLexer::StartReading(Input& input, std::string_view text) {
    input.text = text;
    cursor = text.data();
    limit = cursor + text.size();
    // A line end still held from the input below would make Advance count a line that this text
    // does not have.
    current = kEndOfInput;
    Advance();
    // An empty text with popsAtEnd has already been popped here, but its Input object still
    // exists, so the id can be read.
    return input.id;
}

InputId QXLexer::PushText(std::string_view text) {
    return PushTextAt(text, line, file);
}

InputId QXLexer::PushTextAt(std::string_view text, uint32_t firstLine, FileIndex textFile) {
    return StartReading(PushInput(firstLine, textFile, false), text);
}

void QXLexer::PushMacroText(std::string_view text) {
    StartReading(PushInput(line, file, true), text);
}

void QXLexer::PushOwnedText(std::string text) {
    Input& input = PushInput(line, file, true);
    // The text must be moved before a view of it is taken, as a short string keeps its characters
    // inside the object and they change address with the move.
    input.ownedText = std::move(text);
    StartReading(input, input.ownedText);
}

InputId QXLexer::PushFile(std::string contents, FileIndex index, bool popsAtEnd) {
    if (contents.starts_with(kByteOrderMark)) contents.erase(0, kByteOrderMark.size());
    // A directive on the last line must run while its file is still open.
    if (!contents.ends_with('\n')) contents += '\n';
    Input& input = PushInput(1, index, popsAtEnd);
    input.isFile = true;
    input.ownedText = std::move(contents);
    return StartReading(input, input.ownedText);
}

// Files are told apart by their real path. One reached under a second name keeps its index and the
// name it was first given.
FileIndex QXLexer::RegisterFile(std::string_view name, std::string realPath) {
    if (const FileIndex known = files.Find(realPath); known != kNoFile) return known;
    return files.Add(name, std::move(realPath));
}

// A file that is skipped because it was read before also gives true. Files opened through
// OpenSourceFile are registered as well, so including one of them later is skipped unless
// mayReadAgain is set.
bool QXLexer::IncludeFile(std::string_view name) {
    std::optional<std::string> contents = ReadWholeFile(name);
    if (!contents) return false;
    if (IsVerbose()) PrintDebug(StrCat("including ", name, "\n").c_str());

    std::string realPath = GetRealPath(name);
    const SourceFile* known = files.Get(files.Find(realPath));
    if (!known || known->mayReadAgain) PushFile(std::move(*contents), RegisterFile(name, std::move(realPath)), true);
    return true;
}

InputId QXLexer::OpenSourceFile(std::string_view name) {
    // The temporary handle lives to the end of this expression, so the stream is open while
    // PushOpenFile reads all of it.
    return PushOpenFile(OpenFile(name, "rb").get(), name);
}

InputId QXLexer::PushOpenFile(std::FILE* stream, std::string_view name) {
    if (!stream) return InputId::kNone;
    return PushFile(ReadRest(stream), RegisterFile(name, GetRealPath(name)), false);
}

void QXLexer::PopInput() {
    if (inputCount == 0) return;
    // The Input object stays for reuse, so its buffer is given up here; clear() could keep the
    // memory.
    std::string().swap(Top().ownedText);
    if (--inputCount == 0) {
        cursor = limit = nullptr;
        current = kEndOfInput;
        return;
    }
    const Input& below = Top();
    cursor = below.cursor;
    limit = below.text.data() + below.text.size();
    current = below.covered;
    line = below.line;
    file = below.file;
}

// The match is noted before the loop's own PopInput runs, so the input that was asked for is
// popped as well.
void QXLexer::PopInputsTo(InputId input) {
    for (bool found = false; inputCount > 0 && !found; PopInput()) found = Top().id == input;
}

void QXLexer::CloseAllInputs() {
    PopInputsTo(InputId::kNone);
    layout = {};
    openDocuments = 0;
}

void QXLexer::AdvanceSlowly() {
    while (cursor != limit && *cursor == '\r') ++cursor;
    if (cursor != limit) {
        if (current == '\n') ++line;
        current = static_cast<unsigned char>(*cursor++);
        return;
    }
    current = kEndOfInput;
    if (inputCount > 0 && Top().popsAtEnd && !Top().mark) PopInput();
}

int QXLexer::PeekPastReturns() const {
    const char* next = cursor;
    while (next != limit && *next == '\r') ++next;
    return next == limit ? kEndOfInput : static_cast<unsigned char>(*next);
}

int QXLexer::PeekPastBlanks() const {
    if (!IsBlank(current)) return current;
    const char* next = std::find_if(cursor, limit, [](char c) { return !IsBlank(c) && c != '\r'; });
    return next == limit ? kEndOfInput : static_cast<unsigned char>(*next);
}

// The cursor stands one past the current character, hence the minus one. The end needs its own
// case: with "ab", both at 'b' and at the end the cursor is 2, but the positions are 1 and 2. A
// covered input is measured by its saved values.
size_t QXLexer::PositionIn(const Input& input) const {
    const bool isTop = &input == &Top();
    if ((isTop ? current : input.covered) == kEndOfInput) return input.text.size();
    return static_cast<size_t>((isTop ? cursor : input.cursor) - input.text.data()) - 1;
}

size_t QXLexer::GetPos() const {
    return inputCount == 0 ? 0 : PositionIn(Top());
}

QXLexer::Input* QXLexer::FindMarkedInput() const {
    for (size_t i = inputCount; i-- > 0;) {
        if (inputs[i]->mark) return inputs[i].get();
    }
    return nullptr;
}

void QXLexer::SetMark() {
    if (inputCount > 0) Top().mark = GetPos();
}

void QXLexer::ClearMark() {
    Input* marked = FindMarkedInput();
    if (!marked) return;
    marked->mark.reset();
    // AdvanceSlowly left this input on the stack at its end because of the mark, so the pop is
    // made up for here.
    if (marked == &Top() && marked->popsAtEnd && current == kEndOfInput) PopInput();
}

size_t QXLexer::GetMarkPos() const {
    const Input* marked = FindMarkedInput();
    return marked ? PositionIn(*marked) + 1 : 0;
}

std::optional<std::string> QXLexer::GetTextSinceMark(size_t endPos, std::string_view prefix) const {
    const Input* marked = FindMarkedInput();
    if (!marked) return std::nullopt;
    const size_t start = *marked->mark;
    const size_t position = PositionIn(*marked);
    // endPos is an index plus one, and the character at that index is left out. With a mark at 3
    // and an endPos of 8, the text is characters 3 to 6. An endPos at or before the mark, 0
    // included, means the current position.
    const size_t end = endPos > start ? std::min(endPos - 1, position) : position;
    return StrCat(prefix, marked->text.substr(start, end - start));
}

std::string QXLexer::GetDiagnosticFileName(FileIndex index) const {
    return ShowsFullPaths() ? files.RealPathOf(index) : files.PathOf(index);
}

// Macro expansions and plain texts on top are passed over to reach the nearest file. Without one,
// the name stays relative to the working folder.
std::string QXLexer::ResolveFileName(std::string_view name) const {
    for (size_t i = inputCount; i-- > 0;) {
        if (inputs[i]->isFile) return AddPath(GetFolderPart(files.Get(inputs[i]->file)->name), NativePath(name));
    }
    return NativePath(name);
}

bool QXLexer::InMainFile() const {
    // Entries past inputCount are left over from popped inputs and may still have isFile set, so
    // they must not be counted.
    return std::ranges::count_if(std::span(inputs).first(inputCount), &Input::isFile) == 1;
}

std::optional<std::string_view> QXLexer::FindMacro(Symbol name, size_t n) const {
    const Macro* macro = preprocessor->Macros().Find(name);
    for (; macro && n > 0; --n) macro = macro->hidden;
    if (!macro) return std::nullopt;
    // Relies on every body ending in a blank; an empty body would make the length wrap around.
    return std::string_view(macro->body).substr(0, macro->body.size() - 1);
}

bool QXLexer::IsMacroDefined(Symbol name) const {
    return preprocessor->IsDefined(name);
}

/// Some messages carry their own line end, and get no second one.
void QXLexer::Report(const char* severity, const std::string& message, SourcePlace place) {
    const char* lineEnd = message.ends_with('\n') ? "" : "\n";
    PrintError(StrFormat("%s:%u:%s: %s%s", GetDiagnosticFileName(place.file).c_str(), place.line, severity,
                         message.c_str(), lineEnd)
                   .c_str());
}

// The text is formatted only if it will be printed, but the error level and the count change
// either way.
void QXLexer::Error(const char* format, ...) {
    if (TakeMessage()) {
        va_list arguments;
        va_start(arguments, format);
        Report("error", StrFormatV(format, arguments), Here());
        va_end(arguments);
    }
    RaiseErrorLevel(1);
    CountError();
}

void QXLexer::ErrorAt(SourcePlace place, const char* format, ...) {
    if (TakeMessage()) {
        va_list arguments;
        va_start(arguments, format);
        Report("error", StrFormatV(format, arguments), place);
        va_end(arguments);
    }
    RaiseErrorLevel(1);
    CountError();
}

void QXLexer::Warning(const char* format, ...) {
    if (TakeMessage()) {
        va_list arguments;
        va_start(arguments, format);
        Report("warning", StrFormatV(format, arguments), Here());
        va_end(arguments);
    }
    CountWarning();
}

// Errors and warnings share one limit. With a limit of 10, the eleventh message is the first to be
// held back.
bool QXLexer::TakeMessage() {
    isLastMessagePrinted = printedMessageLimit == 0 || printedMessages < printedMessageLimit;
    if (isLastMessagePrinted) {
        ++printedMessages;
    } else {
        ++unprintedMessages;
    }
    return isLastMessagePrinted;
}

void QXLexer::ReportUnprintedMessages() {
    if (unprintedMessages == 0) return;
    PrintError(
        StrFormat("%llu more errors and warnings were not shown\n", static_cast<unsigned long long>(unprintedMessages))
            .c_str());
    // printedMessages is left as it is, so later messages are still held back and counted from
    // zero.
    unprintedMessages = 0;
}

void QXLexer::PrintDebug(const char* text) {
    // Passed as an argument, so that percent signs in the text are not read as format directives.
    InternalDebugPrinter("%s", text);
}

void QXLexer::PrintError(const char* text) {
    InternalBugPrinter("%s", text);
}

void QXLexer::RaiseErrorLevel(int) {}

void QXLexer::IncludeOtherFile(const char* path) {
    InternalBugPrinter("Invalid include file: '%s'\n", path);
}

bool QXLexer::MayAccessFile(const std::string&) {
    return true;
}

NestedText::NestedText(QXLexer& lexer, std::string_view text) : NestedText(lexer, text, lexer.line, lexer.file) {}

// The new modes copy fullNumbers before the exchange replaces the old ones; the rest take their
// defaults. The outer layout is set aside before the push, so blocks open outside cannot be closed
// from within.
NestedText::NestedText(QXLexer& lexer, std::string_view text, uint32_t line, FileIndex file)
    : lexer(lexer),
      outerModes(std::exchange(lexer.modes, {.hashIsToken = true, .fullNumbers = lexer.modes.fullNumbers})),
      outerLayout(std::exchange(lexer.layout, {})),
      input(lexer.PushTextAt(text, line, file)) {
    lexer.layout.inExpression = true;
}

// Also pops macro expansions left above the text. The input must still be on the stack, or
// PopInputsTo would empty it; nested objects therefore have to end in reverse order.
NestedText::~NestedText() {
    lexer.PopInputsTo(input);
    lexer.layout = std::move(outerLayout);
    lexer.modes = outerModes;
}

std::optional<size_t> NestedText::Consumed() const {
    if (lexer.Top().id != input) return std::nullopt;
    return lexer.GetPos();
}

}  // namespace orvak
