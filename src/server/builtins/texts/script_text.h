#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/model/values/strings.h"

namespace orvak::server {

inline constexpr std::string_view kBadTextOrBounds = "bad text or out of bounds";

/// What the positions in a text count: the `_char` procs count characters.
enum class TextUnit : bool { kBytes, kCharacters };

/// As scripts give them: from 1, or back from the end when negative, and 0 for the end itself. `end` lies outside.
struct Positions {
    int32_t start = 1;
    int32_t end = 0;
};

/// In bytes, from 0.
struct ByteRange {
    size_t start = 0;
    size_t end = 0;

    size_t Length() const { return end - start; }
};

/// A text argument of a built-in, and the translation between positions in it and offsets. Anything but a text reads as
/// the empty text. The value must outlive it.
class ScriptText {
public:
    explicit ScriptText(Value value, TextUnit unit = TextUnit::kBytes);

    Value AsValue() const { return MakeStringValue(id); }
    std::string_view Bytes() const { return bytes; }
    std::string_view Slice(size_t start, size_t end) const { return bytes.substr(start, end - start); }
    size_t Size() const { return bytes.size(); }
    bool IsMultiByte() const { return isMultiByte; }

    /// Nothing for a position outside the text.
    std::optional<size_t> OffsetOf(int32_t position) const;

    /// The nearer end for such a position.
    size_t NearestOffsetOf(int32_t position) const;

    /// Nothing when it starts after the text or after its own end, or ends before the text.
    std::optional<ByteRange> SearchRange(Positions positions) const;

    /// How many positions the bytes between two offsets take.
    size_t Count(size_t start, size_t end) const;
    size_t PositionOf(size_t offset) const { return Count(0, offset) + 1; }

    /// The offset of the next character; one more than the size at the end.
    size_t After(size_t offset) const;

    /// Whether neither edge cuts a character.
    bool IsWholeSlice(size_t start, size_t end) const { return !IsInsideCharacter(start) && !IsInsideCharacter(end); }

    /// The encoding of a slice that cuts no character and holds only whole internal codes: such a slice is as valid as
    /// the text, so that it can be interned as it stands. Nothing for any other slice.
    std::optional<TextEncoding> WholeSliceEncoding(size_t start, size_t end) const;

    /// A character that is cut at either edge becomes U+FFFD.
    void AppendSlice(std::string& out, size_t start, size_t end) const;

private:
    bool IsInsideCharacter(size_t offset) const;
    bool FollowsMark(size_t offset) const { return offset > 0 && bytes[offset - 1] == kTextCodeMark; }

    StringId id;
    std::string_view bytes;
    bool isMultiByte;
    bool countsCharacters;
};

/// False, after a runtime error, once a text that is being built has become longer than any can be.
bool CheckTextLength(size_t length);

}  // namespace orvak::server
