/*
 * Sends an editor's text to a file whenever more than 1024 characters are pending, and empties the
 * buffer after it. A write that fails sets a flag and does not stop the editor, so callers ask
 * once after a flush.
 */
#include "utils/files/string_to_file.h"

#include <utility>

#include "utils/containers/byte_view.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

/// Up to here the buffer may grow.
constexpr size_t kLongestPendingText = 1024;

}  // namespace

bool StringToFile::UseTmpFile() {
    CloseFile();
    const std::string path = GetTempRscFile();
    // Exclusive, in case another process has chosen the same name.
    file = OpenFile(path, "w+bx");
    // The path is kept only after the open succeeded, so CloseFile cannot remove a file that
    // another process made.
    if (file) temporaryPath = path;
    return file != nullptr;
}

void StringToFile::SetFile(UniqueFile newFile) {
    Free();
    file = std::move(newFile);
}

void StringToFile::Flush() {
    if (!file) return;
    WritePending();
    if (std::fflush(file.get()) != 0) writeFailed = true;
}

FILE* StringToFile::PeekAtFile() {
    Flush();
    return file.get();
}

UniqueFile StringToFile::DetachFile() {
    Flush();
    temporaryPath.clear();
    return std::move(file);
}

void StringToFile::Clear() {
    writeFailed = file && !TruncateFile(file.get(), 0);
    StringEditor::Clear();
}

void StringToFile::Free() {
    CloseFile();
    writeFailed = false;
    StringEditor::Free();
}

void StringToFile::Spill() {
    if (file && Length() > kLongestPendingText) WritePending();
}

void StringToFile::WritePending() {
    if (!WriteBytes(file.get(), AsBytes(View()))) writeFailed = true;
    // The base version, since this class's own Clear would also cut the file.
    StringEditor::Clear();
}

void StringToFile::CloseFile() {
    // Pending text goes out first, and the file is closed before it is removed because Windows may
    // refuse to delete an open one.
    Flush();
    file.reset();
    if (!temporaryPath.empty()) RemoveFile(std::exchange(temporaryPath, {}));
}

}  // namespace orvak
