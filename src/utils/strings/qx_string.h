#pragma once

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "utils/strings/shared_block.h"

namespace orvak {

/// The text type of the library's interfaces: one pointer to NUL-terminated UTF-8 in a shared block.
///
/// Copies share the block and a change first makes it private, so a copy is cheap and may be handed to another thread.
/// A string may be null. It then reads as empty, but compares unequal to "" and sorts before it. Running out of memory
/// leaves a string null. Offsets count bytes. A text passed to any operation may lie inside the string itself.
class QXString {
public:
    static constexpr int kNotFound = -1;

    QXString() = default;
    QXString(const char* text);
    QXString(std::string_view text);
    QXString(const std::string& text) : QXString(std::string_view(text)) {}
    QXString(const char* text, size_t length);
    QXString(char c, size_t count);
    QXString(const QXString& other) : data(static_cast<char*>(CopyShared(other.data))) {}
    QXString(QXString&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
    ~QXString() { FreeShared(data); }

    QXString& operator=(QXString other) noexcept {
        std::swap(data, other.data);
        return *this;
    }

    static QXString FromNum(int32_t number);
    static QXString FromNum(uint32_t number);
    static QXString FromNum(int64_t number);
    static QXString FromNum(uint64_t number);
    /// As `NumberText` writes them.
    static QXString FromNum(float number);
    static QXString FromNum(double number);

    // Reading.

    /// Null for a null string.
    const char* ToString() const { return data; }
    /// Never null.
    const char* CStr() const { return data ? data : ""; }
    std::string_view View() const { return CStr(); }
    operator std::string_view() const { return View(); }

    bool IsNull() const { return data == nullptr; }
    bool IsEmpty() const { return *CStr() == '\0'; }
    int GetLength() const { return static_cast<int>(View().size()); }
    /// 0 outside the text.
    char GetAt(int offset) const;
    char32_t GetAtUtf8(int offset) const;

    // Comparing: -1, 0 or 1, by unsigned bytes.

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    bool operator==(const QXString& other) const { return Compare(other.data) == 0; }
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator==(std::string_view text) const { return data && View() == text; }
    bool operator==(const std::string& text) const { return *this == std::string_view(text); }
    /// Whether the text is just that character. An empty or null string equals NUL.
    bool operator==(char c) const { return *CStr() == c && (c == '\0' || data[1] == '\0'); }
    std::strong_ordering operator<=>(const QXString& other) const { return Compare(other.data) <=> 0; }
    std::strong_ordering operator<=>(const char* text) const { return Compare(text) <=> 0; }

    // Searching: an offset, or `kNotFound`. A negative start counts from the end.

    /// Finds NUL at the end of the text.
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int FindNoCaseUtf8(const char* text, int start = 0) const;
    int FindOneOf(const char* set) const;
    int ReverseFind(char c) const;

    // Extracting. Counts are cut to fit, and a negative start counts from the end.

    QXString Left(int count) const;
    QXString Right(int count) const;
    QXString Mid(int start) const;
    QXString Mid(int start, int count) const;
    /// The leading bytes that are in `set`, or are not.
    QXString SpanIncluding(std::string_view set) const;
    QXString SpanExcluding(std::string_view set) const;

    // Joining. NUL and null texts add nothing.

    friend QXString operator+(const QXString& a, const QXString& b);
    friend QXString operator+(const char* a, const QXString& b);
    QXString operator+(const char* text) const;
    QXString operator+(char c) const;
    QXString& operator+=(const char* text);
    QXString& operator+=(std::string_view text);
    QXString& operator+=(char c);

    // Changing.

    /// Makes a string with text empty; a null one stays null.
    void Empty();
    /// Does nothing outside the text.
    void SetAt(int offset, char c);
    /// Replaces the character at `offset`. An offset inside a character leaves U+FFFD on either side of the new one.
    void SetAtUtf8(int offset, char32_t codePoint);
    /// Both return the number of replacements.
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    /// Replaces `count` bytes at `start` (from the end, if negative) by `text`.
    void Splice(int start, int count, const char* text);
    void MakeLower();
    void MakeUpper();
    /// Remove spaces and control characters.
    void Trim();
    void TrimLeft();
    void TrimRight();

    [[gnu::format(printf, 2, 3)]] void Format(const char* format, ...);
    [[gnu::format(printf, 2, 0)]] void FormatV(const char* format, va_list arguments);
    [[gnu::format(printf, 2, 3)]] void AppendFormat(const char* format, ...);
    [[gnu::format(printf, 2, 0)]] void AppendFormatV(const char* format, va_list arguments);

    // The block itself.

    /// Makes the block private and at least `size` bytes large, for writing in place. Null when there is no block.
    char* GetBuffer(size_t size = 0);
    [[nodiscard]] bool IncBufLen(size_t size) { return GetBuffer(size) != nullptr; }
    /// Takes over the caller's reference to a shared block that holds a text.
    void Attach(char* block) { FreeShared(std::exchange(data, block)); }
    /// Hands out a private block, to be released with `FreeShared`, and leaves the string null.
    [[nodiscard]] char* Detach() { return static_cast<char*>(CloneShared(std::exchange(data, nullptr))); }
    /// One more reference, for a holder of the pointer from `ToString`, who releases it with `FreeShared`.
    void IncRef() const { CopyShared(data); }

private:
    /// `part` of this text as a string, which shares the block when it is the whole.
    QXString Extract(std::string_view part) const;
    /// Where a search from `start` begins, or `npos` when it cannot succeed.
    size_t SearchStart(int start) const;

    char* data = nullptr;
};

/// Appends pieces into a shared block that then becomes a `QXString` without a copy. A builder that runs out of memory
/// is left empty.
class QXStringBuilder {
public:
    /// NUL and null texts add nothing.
    void Add(char c);
    void Add(const char* text);
    void Addn(const char* bytes, size_t count);
    QXStringBuilder& operator<<(const char* text);
    /// Appends any byte, NUL too.
    QXStringBuilder& operator<<(unsigned char byte);

    /// Makes room for `count` more bytes.
    bool IncBufLen(size_t count);
    void Clear() { length = 0; }

    operator QXString();

private:
    QXString block;
    size_t length = 0;
};

}  // namespace orvak

template <>
struct std::hash<orvak::QXString> : std::hash<std::string_view> {};
