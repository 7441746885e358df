/*
 * Carries out the savefile methods of scripts, which the table at the end ties to their handlers.
 * The handlers work on the savefile in `call.Src()` and turn what the storage functions report
 * into a number, a null or a runtime error. Text goes out through ExportDirectory, into memory or
 * a file by the same editor interface, and comes in through ImportDirectory, whether it began as a
 * string or a file.
 */
#include <optional>
#include <string>

#include "server/builtins/files/file_builtins.h"
#include "server/builtins/method_table.h"
#include "server/model/hosting/safety.h"
#include "server/storage/savefiles/savefile.h"
#include "server/storage/savefiles/savefile_entries.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "server/storage/savefiles/text_form.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/string_to_file.h"

namespace orvak::server {
namespace {

// Raises the error and gives null, so that a handler can fail in one return expression.
OwnedValue Refuse(std::string_view message) {
    RuntimeError(message);
    return {};
}

// The script counts in tenths of a second and the patience in seconds: 50 becomes 5.
LockPatience PatienceAt(const MethodCall& call, size_t index) {
    constexpr float kDecisecondsPerSecond = 10;
    return {call.Number(index) / kDecisecondsPerSecond, call.Flags()};
}

OwnedValue New(MethodCall& call) {
    return OpenSavefile(call.Src().datum, call[0], PatienceAt(call, 1)) ? OwnedValue() : Refuse("savefile not open");
}

OwnedValue Read(MethodCall& call) {
    return ReadSavefileEntry(call.Src().datum, call.String(0));
}

// Scripts give the value first and the entry second, the reverse of the order that
// WriteSavefileEntry takes.
OwnedValue Write(MethodCall& call) {
    return WriteSavefileEntry(call.Src().datum, call.String(1), call[0]) ? OwnedValue() : Refuse("bad write");
}

/// A directory that is missing adds nothing.
void ExportDirectory(const MethodCall& call, StringEditor& text) {
    const SavefileRef savefile = GetSavefile(call.Src().datum);
    SavefileNode* top = savefile ? savefile->Find(call.Text(0)) : nullptr;
    if (!top) return;
    // The export is handed the file, so changes still pending in the savefile are flushed first.
    savefile->Flush();
    if (!ExportSavefileText(*savefile->File(), *top, text)) RuntimeError("cannot export savefile");
}

OwnedValue ExportToFile(const MethodCall& call, std::string_view name) {
    if (name.empty()) return Refuse("bad file");
    const std::optional<std::string> path = CheckFileAccess(name, FileUse::kReadAndWrite);
    if (!path) return {};
    // Mode "a" keeps what the file already holds and adds the export after it.
    UniqueFile file = CreatePathTo(*path) ? OpenFile(*path, "a") : nullptr;
    if (!file) return Refuse("bad file");

    StringToFile text;
    text.SetFile(std::move(file));
    ExportDirectory(call, text);
    // Buffered text may fail only when it is flushed, so the flush comes before the verdict.
    const bool isFlushed = std::fflush(text.PeekAtFile()) == 0;
    return isFlushed && !text.HasWriteError() ? OwnedValue() : Refuse("bad file");
}

OwnedValue ExportText(MethodCall& call) {
    const Value target = call[1];
    // A false target asks for the text itself. A string or a file says where to write it, and any
    // other value gives null.
    if (ValueIsFalse(target)) {
        StringEditor text;
        ExportDirectory(call, text);
        return TextResult(text.View());
    }
    const bool namesFile = target.IsString() || target.Is(ValueTag::kFile);
    return namesFile ? ExportToFile(call, StringText(target.datum)) : OwnedValue();
}

bool ImportDirectory(const MethodCall& call, std::optional<std::string_view> text) {
    const SavefileRef savefile = GetSavefile(call.Src().datum);
    SavefileFile* file = savefile ? savefile->File() : nullptr;
    if (file && file->IsCorrupt()) RuntimeError("savefile is read-only");
    // BeginChanges stands last, so no change is begun when there is no file or no text to import.
    if (!file || !text || !file->BeginChanges()) return false;

    const DirectoryVisit visit(*savefile);
    SavefileNode* start = savefile->Directory();
    // Unlike an export, an import creates the nodes of the path that are missing.
    SavefileNode* top = start ? file->Tree().Resolve(*start, call.Text(0), MissingNodes::kCreate) : nullptr;
    if (!top) InternalBugPrinter("Failed to create path: %s\n", call.Text(0).data());
    return top && ImportSavefileText(*file, *top, *text);
}

// Answers 0, without an error of its own, for a source of another kind or a file that cannot be
// opened.
OwnedValue ImportText(MethodCall& call) {
    const Value source = call[1];
    if (source.IsString()) return NumberResult(ImportDirectory(call, call.Text(1)));
    if (!source.Is(ValueTag::kFile)) return NumberResult(0);
    const std::optional<std::string> path = CheckFileAccess(StringText(source.datum), FileUse::kReadAndWrite);
    const UniqueFile file = path ? OpenFile(*path, "rb") : nullptr;
    return NumberResult(file && ImportDirectory(call, ReadFileForText(file.get())));
}

OwnedValue Lock(MethodCall& call) {
    return NumberResult(LockSavefile(call.Src().datum, PatienceAt(call, 0)));
}

OwnedValue Unlock(MethodCall& call) {
    return NumberResult(UnlockSavefile(call.Src().datum));
}

OwnedValue Flush(MethodCall& call) {
    const SavefileRef savefile = GetSavefile(call.Src().datum);
    if (!savefile) return {};
    // Failure is read off the counter: going from 3 to 4 means that this flush failed, while 3
    // both times is success, whatever failed earlier.
    const uint32_t failuresBefore = savefile->FailedFlushes();
    savefile->Flush();
    return savefile->FailedFlushes() == failuresBefore ? OwnedValue() : Refuse("bad write");
}

constexpr Receivers kSavefile = Receiver::kSavefile;

constexpr BuiltinMethod kMethods[] = {
    {FixedName::kNew, kSavefile, New, Takes::kArgumentList},
    {FixedName::kRead, kSavefile, Read},
    {FixedName::kWrite, kSavefile, Write},
    {FixedName::kExportText, kSavefile, ExportText},
    {FixedName::kImportText, kSavefile, ImportText},
    {FixedName::kLock, kSavefile, Lock},
    {FixedName::kUnlock, kSavefile, Unlock},
    {FixedName::kFlush, kSavefile, Flush},
};

}  // namespace

MethodRows SavefileMethods() {
    return kMethods;
}

}  // namespace orvak::server
