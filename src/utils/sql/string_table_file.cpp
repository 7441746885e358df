#include "utils/sql/string_table_file.h"

#include <limits>
#include <utility>

#include "platform/files/file_faults.h"
#include "utils/bytes/byte_order.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

/// False when the file ends before the NUL; `text` then holds what there was.
bool ReadUpToNul(FILE* file, std::string& text) {
    text.clear();
    for (int byte; (byte = std::getc(file)) != EOF; text += static_cast<char>(byte)) {
        if (byte == '\0') return true;
    }
    return false;
}

}  // namespace

bool StringTableFile::Open(std::string_view path) {
    // Reads may go anywhere and writes go to the end, and a file that exists is never emptied.
    file = OpenFile(path, "a+b");
    if (!file) InternalBugPrinter("%s:%d failed to open %s\n", SourceUnitName(), __LINE__, std::string(path).c_str());
    return file != nullptr;
}

int32_t StringTableFile::Find(std::string_view text) {
    if (!file || !SeekTo(file.get(), 0)) return kNoText;
    text = UpToNul(text);
    size_t offset = 0;
    for (std::string stored; ReadUpToNul(file.get(), stored); offset += stored.size() + 1) {
        if (stored == text) return static_cast<int32_t>(offset);
    }
    return kNoText;
}

int32_t StringTableFile::Store(std::string_view text) {
    if (const int32_t known = Find(text); known != kNoText || !file) return known;
    const uint32_t end = FileSize(file.get());
    if (end > std::numeric_limits<int32_t>::max()) return kNoText;
    const std::string terminated = std::string(UpToNul(text)) + '\0';
    const bool written = WriteAt(file.get(), end, AsBytes(terminated)) && platform::FlushStream(file.get()) == 0;
    return written ? static_cast<int32_t>(end) : kNoText;
}

std::optional<std::string> StringTableFile::Load(int32_t offset) {
    if (!file || offset < 0 || !SeekTo(file.get(), static_cast<uint64_t>(offset))) return std::nullopt;
    std::string text;
    if (ReadUpToNul(file.get(), text)) return text;
    if (!text.empty()) InternalBugPrinter("End of file reached in StringTableEntry::LoadRec()\n");
    return std::nullopt;
}

void StringTableEntry::SetOffset(int32_t newOffset) {
    if (newOffset != offset) loaded = false;
    offset = newOffset;
}

void StringTableEntry::ReadOffset(FILE* record) {
    SetOffset(static_cast<int32_t>(ReadU32LE(record)));
}

void StringTableEntry::WriteOffset(FILE* record) const {
    WriteU32LE(static_cast<uint32_t>(offset), record);
}

const char* StringTableEntry::GetTextOrNull() {
    if (!loaded) {
        std::optional<std::string> stored = table->Load(offset);
        loaded = stored.has_value();
        if (stored) text = std::move(*stored);
    }
    return loaded ? text.c_str() : nullptr;
}

std::string_view StringTableEntry::GetText() {
    return ViewOf(GetTextOrNull());
}

bool StringTableEntry::FindString(std::string_view wanted) {
    Name(table->Find(wanted), wanted);
    return loaded;
}

int32_t StringTableEntry::StoreString(std::string_view wanted) {
    Name(table->Store(wanted), wanted);
    return offset;
}

bool StringTableEntry::SetText(const char* newText) {
    if (!newText) return false;
    text = newText;
    return true;
}

void StringTableEntry::Name(int32_t newOffset, std::string_view itsText) {
    offset = newOffset;
    loaded = offset != StringTableFile::kNoText;
    text = loaded ? itsText : std::string_view();
}

}  // namespace orvak
