#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace orvak {

/// The texts of a file of fixed-size records, kept apart from it: each once, NUL-terminated, and known by its offset.
/// Texts are only ever appended. A search reads the whole file, so the table is meant to stay small.
class StringTableFile {
public:
    static constexpr int32_t kNoText = -1;

    /// Opens the file or makes it. A failure is reported, and a closed table finds and stores nothing.
    [[nodiscard]] bool Open(std::string_view path);
    void Close() { file.reset(); }

    /// Both give the text's offset, or `kNoText`. A text ends at its first NUL.
    int32_t Find(std::string_view text);
    int32_t Store(std::string_view text);

    /// None past the end, and for a last text that was cut short, which is reported.
    std::optional<std::string> Load(int32_t offset);

private:
    UniqueFile file;
};

/// A record's reference to a text in a table, which must outlive it. The text is read when it is first asked for.
class StringTableEntry {
public:
    explicit StringTableEntry(StringTableFile& table) : table(&table) {}

    bool operator==(const StringTableEntry& other) const { return offset == other.offset; }

    int32_t Offset() const { return offset; }
    void SetOffset(int32_t newOffset);
    /// The offset as a record holds it: 32 bits, little-endian.
    void ReadOffset(FILE* record);
    void WriteOffset(FILE* record) const;

    /// Null, or empty, when it names no text or the text cannot be read.
    const char* GetTextOrNull();
    std::string_view GetText();

    /// Both make the entry name that text, or none if they fail. Only the second adds it to the table.
    bool FindString(std::string_view wanted);
    int32_t StoreString(std::string_view wanted);
    /// Replaces the text kept of the table's, which neither the table nor the offset learns; false for none. An entry
    /// that has yet to read its text reads it from the table all the same.
    bool SetText(const char* newText);

private:
    void Name(int32_t newOffset, std::string_view itsText);

    StringTableFile* table;
    int32_t offset = StringTableFile::kNoText;
    bool loaded = false;  ///< `text` is that of the table at `offset`.
    std::string text;
};

}  // namespace orvak
