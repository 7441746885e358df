#pragma once

#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utils/containers/flags.h"
#include "utils/strings/number_text.h"
#include "utils/strings/qx_string.h"

namespace orvak {

enum class HtmlOption : uint8_t {
    kEncodeQuotes = 1 << 0,
    kKeepAddresses = 1 << 1,  ///< Web addresses are copied as they stand.
};

enum class JsonOption : uint8_t {
    kQuoted = 1 << 0,      ///< Between double quotes. Without them, apostrophes are escaped too.
    kStripCodes = 1 << 1,  ///< Internal text codes are dropped.
};

enum class QXEscapeOption : uint8_t {
    kLeaveNewlines = 1 << 0,
    kStripCr = 1 << 1,
};

/// A growing text with the library's encoders. Each `Add...` appends and returns the editor, so one text is encoded by
/// `StringEditor().AddUrlEncoded(text).DetachStr()`.
///
/// An editor that runs out of memory reports it and is left empty. Only the plain appends accept a text that lies
/// inside the editor. One thread at a time.
class StringEditor {
public:
    /// As the zone of `AddTimeStr`: local time, or UTC if the format mentions "GMT" or "UTC".
    static constexpr float kNoTimeZone = 1000;

    StringEditor() = default;
    StringEditor(const StringEditor&) = delete;
    virtual ~StringEditor() = default;

    StringEditor& operator=(const StringEditor& other) { return *this = other.ConstStr(); }
    StringEditor& operator=(const char* newText);

    // The text. Views and pointers last until the next change.

    size_t Length() const { return text.size(); }
    bool IsEmpty() const { return text.empty(); }
    const char* ConstStr() const { return text.c_str(); }
    std::string_view View() const { return text; }
    operator std::string_view() const { return text; }
    /// NUL ends every text.
    bool EndIs(char c) const { return c == '\0' || text.ends_with(c); }
    bool EndIs(std::string_view suffix) const { return text.ends_with(suffix); }
    /// Null is no text, which every text ends with.
    bool EndIs(const char* suffix) const { return !suffix || EndIs(std::string_view(suffix)); }

    /// Hand the text over and leave the editor empty.
    std::string DetachStr();
    QXString ToQXString() { return DetachStr(); }
    void AttachStr(std::string newText);

    /// Empties the text; `Free` gives up its memory too.
    virtual void Clear() { text.clear(); }
    virtual void Free();
    /// Makes room for `count` more bytes.
    bool IncBufLen(size_t count) { return count <= text.capacity() - text.size() || Grow(count); }
    /// A length beyond the text is reported, and changes nothing.
    void Truncate(size_t length);
    /// Removes white space at the end.
    void RTrim();
    /// A position outside the text means its nearer end.
    void Insert(std::string_view piece, int position);
    /// Null inserts nothing.
    void Insert(const char* piece, int position) {
        if (piece) Insert(std::string_view(piece), position);
    }

    /// While it is locked, an editor that spills its text elsewhere keeps it all, so offsets stay valid. Locks nest.
    void LockBuffer() { ++lockCount; }
    void UnlockBuffer() { lockCount -= lockCount > 0; }

    // Plain appends.

    /// NUL adds nothing.
    StringEditor& Add(char c) {
        if (c != '\0' && IncBufLen(1)) text.push_back(c);
        return *this;
    }
    /// Nor does a null text.
    StringEditor& Add(const char* piece) { return piece ? Add(std::string_view(piece)) : *this; }
    /// Every byte, NULs included.
    StringEditor& Add(std::string_view piece) {
        if (piece.size() > text.capacity() - text.size()) return AddAfterGrowing(piece);
        text.append(piece);
        return *this;
    }
    StringEditor& Addn(const char* bytes, size_t count) { return bytes ? Add({bytes, count}) : *this; }
    StringEditor& AddSelfCopy(size_t from, size_t to);
    StringEditor& AddTabs(int count);
    [[gnu::format(printf, 2, 3)]] StringEditor& AddPrintf(const char* format, ...);
    [[gnu::format(printf, 2, 0)]] StringEditor& AddVPrintf(const char* format, va_list arguments);

    StringEditor& operator<<(char c) { return Add(c); }
    StringEditor& operator<<(const char* piece) { return Add(piece); }
    StringEditor& operator<<(std::string_view piece) { return Add(piece); }
    /// In decimal; `int8_t` and `uint8_t` are numbers too.
    StringEditor& operator<<(std::integral auto number) { return Add(std::to_string(number)); }
    StringEditor& operator<<(float number) { return Add(NumberText(number)); }
    StringEditor& operator<<(double number) { return Add(NumberText(number)); }

    // Hexadecimal, always in lower case, and Base64.

    StringEditor& Add2x(uint8_t number);
    StringEditor& Add4x(uint16_t number);
    StringEditor& AddHex(std::span<const uint8_t> bytes);
    /// Without leading zeros.
    StringEditor& AddU4cToHex(uint32_t number) { return AddU8cToHex(number); }
    StringEditor& AddU8cToHex(uint64_t number);
    /// "[0x1a2b]".
    StringEditor& AddRef(uint32_t number);

    StringEditor& AddBase64(std::span<const uint8_t> bytes);
    /// The letter for one six-bit value; a space for a larger one.
    StringEditor& AddBase64(uint8_t value);
    /// Appends the decoded bytes, or nothing if the text is malformed. White space may stand between groups, and a
    /// padded group ends the text.
    [[nodiscard]] bool DecodeBase64(std::string_view encoded);
    /// The same into a fixed room; `count` receives the number of bytes written.
    [[nodiscard]] static bool DecodeBase64(std::string_view encoded, std::span<uint8_t> out, size_t& count);

    // The web's formats.

    StringEditor& AddHtmlEncoded(std::string_view source, Flags<HtmlOption> options = {});
    StringEditor& AddXmlEncoded(std::string_view source);
    /// For the inside of a string literal. With `quoteAsEntity` a double quote becomes "&quot;".
    StringEditor& AddJavaScriptEncoded(std::string_view source, bool quoteAsEntity = false);

    /// As the content of a JSON string, in pure ASCII.
    StringEditor& AddJsonEncodedUtf8(std::string_view source, Flags<JsonOption> options = {});
    /// `"name":value`, after a comma if asked. A null text is written as `null`.
    StringEditor& AddJsonEncodedPair(std::string_view name, const char* value, bool comma);
    StringEditor& AddJsonEncodedPair(std::string_view name, std::string_view value, bool comma);
    StringEditor& AddJsonEncodedPair(std::string_view name, bool value, bool comma);
    StringEditor& AddJsonEncodedPair(std::string_view name, double value, bool comma);
    StringEditor& AddJsonEncodedPair(std::string_view name, std::integral auto value, bool comma) {
        return AddJsonName(name, comma) << value;
    }
    /// Decodes a JSON or script string literal up to its closing `quote`, or the end of `source`, and returns what
    /// follows it. With no `quote` given, the literal's own opening quote is taken, or else the double quote.
    std::string_view AddJsonDecodedUtf8(std::string_view source, char quote = '\0');

    /// For a parameter's name or value. Both encoders drop internal text codes.
    StringEditor& AddUrlEncoded(std::string_view source);
    /// For a request's path: leaves its punctuation, and escapes that are already there, alone.
    StringEditor& AddUrlEncoded_Http(std::string_view source);
    StringEditor& AddUrlDecoded(std::string_view source);

    // The QX language's escapes, and quoting.

    /// For the inside of a string literal.
    StringEditor& AddQXEscaped(std::string_view source, Flags<QXEscapeOption> options = {});
    /// Keeps carriage returns, as its twin does not. Line feeds are escaped by both.
    StringEditor& AddQXEscapedLeaveNewlines(std::string_view source) { return AddQXEscaped(source); }
    StringEditor& AddQXEscapedStripCr(std::string_view source) {
        return AddQXEscaped(source, QXEscapeOption::kStripCr);
    }
    /// For a type path.
    StringEditor& AddQXPathEscaped(std::string_view source);
    /// The same two, on a stretch of the text that is already there.
    void QXStrEscape(size_t from, size_t to, Flags<QXEscapeOption> options = {});
    void QXPathEscape(size_t from, size_t to);

    /// Puts `prefix` before each byte that is in `set`.
    StringEditor& AddEscaped(std::string_view source, std::string_view set, std::string_view prefix);
    /// Appends the content of the quoted text that begins `source`, less its backslashes, and returns the rest from the
    /// closing quote on. A source that begins with no quote is returned whole.
    std::string_view AddDequoted(std::string_view source);

    // Other forms of a text or number.

    /// ASCII letters only.
    StringEditor& AddLower(std::string_view source);
    StringEditor& AddUpper(std::string_view source);
    StringEditor& AddUpperRoman(int32_t number);
    StringEditor& AddLowerRoman(int32_t number);
    /// With slashes for backslashes.
    StringEditor& AddUnixPath(std::string_view path);

    /// The forms of key_forms.h.
    StringEditor& Add_ckey(std::string_view name);
    StringEditor& Add_ckey_preserve_case(std::string_view name);
    StringEditor& Add_cKey(std::string_view name);
    StringEditor& Add_cDotPath(std::string_view path);
    StringEditor& Add_cdotpath(std::string_view path);

    /// A time in seconds since 1970, by a format of the tokens Day, Month, DDD, MMM, DD, MM, YYYY, YY, hh, mm and ss
    /// (by default "DDD MMM DD hh:mm:ss YYYY"). A `zone` between -24 and 24 is the offset from UTC in hours.
    StringEditor& AddTimeStr(int64_t time, std::string_view format = {}, float zone = kNoTimeZone);

    // Between UTF-8 and 8-bit text.

    /// 0 appends a NUL.
    StringEditor& AddUtf8Char(char32_t codePoint);
    /// Takes each byte as the code point of the same value.
    StringEditor& EncodeAnsiAsUTF8(std::string_view source);
    /// To Windows-1252. A character with no form there leaves its low byte; broken sequences are copied.
    StringEditor& DecodeUTF8(std::string_view source);

protected:
    /// Called before the buffer grows, unless it is locked: a chance to move the text elsewhere.
    virtual void Spill() {}

private:
    bool Grow(size_t count);
    StringEditor& AddAfterGrowing(std::string_view piece);
    /// Both cut the range to fit the text.
    std::string_view Range(size_t from, size_t to) const;
    void ReplaceRange(size_t from, size_t to, std::string_view piece);
    StringEditor& AddJsonName(std::string_view name, bool comma);

    std::string text;
    int lockCount = 0;
};

/// The name under which front ends know an editor whose text ends up in a `QXString`.
using QXStringEditor = StringEditor;

}  // namespace orvak
