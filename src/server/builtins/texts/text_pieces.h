#pragma once

#include <optional>
#include <span>
#include <variant>

#include "server/builtins/texts/script_text.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/string_lookahead.h"

// Taking texts apart and putting them together.

namespace orvak::server {

OwnedValue CopyText(const ScriptText& text, Positions positions);
OwnedValue SpliceText(const ScriptText& text, const ScriptText& inserted, Positions positions);

/// Null when nothing is left.
OwnedValue TrimText(const ScriptText& text);

/// The code of the character at a position; 0 outside the text.
char32_t TextToAscii(const ScriptText& text, int32_t position);

enum class Delimiters : bool { kDropped, kIncluded };

/// The empty delimiter splits off each character.
OwnedValue SplitText(const ScriptText& text, const ScriptText& delimiter, Positions positions, Delimiters delimiters);

/// The positions count items. A text in place of the list is returned as it is.
OwnedValue JoinText(Value list, const ScriptText& glue, Positions positions);

/// `addtext`: what is no text counts as the empty one.
OwnedValue JoinTextIds(std::span<const Value> texts);

/// Appends a text to a plain list.
void AppendTextItem(Value list, std::string_view text);

/// A new list of the pieces of a text and what comes between them, as `splittext` makes it. Each item is interned a few
/// after it is added, and all by `Finish`, in the order they came.
class PieceList {
public:
    /// The text must outlive it.
    explicit PieceList(const ScriptText& text);

    /// The text from `start` to `end`. A character cut at either edge becomes U+FFFD, as in a copy: a stray byte
    /// would make the whole piece read as Latin-1.
    void AddPiece(size_t start, size_t end);

    /// Null for none. The text must outlive `Finish`.
    void AddText(std::optional<std::string_view> text);
    void AddText(std::string_view text);

    bool HasList() const { return !list->IsNull(); }

    /// The list, null when it could not be made.
    OwnedValue Finish();

private:
    void MakeRoom();
    void AppendOldest();

    const ScriptText& text;
    OwnedValue list;
    StringLookahead<std::monostate> queue;
};

}  // namespace orvak::server
