#include "server/builtins/texts/text_pieces.h"

#include <algorithm>

#include "server/builtins/receivers.h"
#include "server/builtins/texts/text_search.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/value_text.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

/// The index of a list's item at a position, within the list or just behind it.
size_t IndexOf(int32_t position, size_t count) {
    const auto length = static_cast<int64_t>(count);
    return static_cast<size_t>(std::clamp<int64_t>(position > 0 ? position - 1 : length + position, 0, length));
}

}  // namespace

OwnedValue CopyText(const ScriptText& text, Positions positions) {
    const std::optional<Positions> wanted = ReadOldPositions(positions);
    if (!wanted) return {};
    const size_t start = text.NearestOffsetOf(wanted->start);
    const size_t end = std::max(text.NearestOffsetOf(wanted->end), start);
    if (end - start == text.Size()) return OwnedValue(text.AsValue());
    if (const std::optional<TextEncoding> encoding = text.WholeSliceEncoding(start, end)) {
        return StringResult(InternString(text.Slice(start, end), *encoding));
    }
    if (!text.IsMultiByte()) return TextResult(text.Slice(start, end));

    std::string copy;
    text.AppendSlice(copy, start, end);
    return StringResult(InternMixedString(copy));
}

OwnedValue SpliceText(const ScriptText& text, const ScriptText& inserted, Positions positions) {
    const size_t start = text.NearestOffsetOf(positions.start);
    const size_t end = text.NearestOffsetOf(positions.end);
    if (end < start) {
        RuntimeError(kBadTextOrBounds);
        return {};
    }
    if (start == end && inserted.Size() == 0) return OwnedValue(text.AsValue());

    std::string spliced;
    text.AppendSlice(spliced, 0, start);
    spliced += inserted.Bytes();
    text.AppendSlice(spliced, end, text.Size());
    return CheckTextLength(spliced.size()) ? StringResult(InternMixedString(spliced)) : OwnedValue();
}

OwnedValue TrimText(const ScriptText& text) {
    std::string_view trimmed = text.Bytes();
    trimmed.remove_prefix(Utf8SpaceSpan(trimmed));
    trimmed.remove_suffix(Utf8SpaceSpanBack(trimmed));
    return trimmed.empty() ? OwnedValue() : TextResult(trimmed);
}

char32_t TextToAscii(const ScriptText& text, int32_t position) {
    // Position 0 is the first character, as it is when none is given; elsewhere it stands for the end.
    if (position == 0) position = 1;
    const std::string_view rest = text.Bytes().substr(text.OffsetOf(position).value_or(text.Size()));
    if (rest.empty()) return 0;
    return IsValidUtf8Char(rest) ? Utf8DecodeChar(rest).codePoint : static_cast<uint8_t>(rest[0]);
}

void AppendTextItem(Value list, std::string_view text) {
    ListRecord* record = GetList(list);
    if (!record || !AppendListItem(*record, TextResult(text).Get())) RuntimeError("Out of memory!");
}

PieceList::PieceList(const ScriptText& text) : text(text), list(NewList()) {}

void PieceList::AddPiece(size_t start, size_t end) {
    if (!text.IsMultiByte() || text.IsWholeSlice(start, end)) return AddText(text.Slice(start, end));
    MakeRoom();
    std::string& piece = queue.NextBuffer();
    piece.clear();
    text.AppendSlice(piece, start, end);
    queue.Push(piece);
}

void PieceList::AddText(std::optional<std::string_view> piece) {
    if (piece) return AddText(*piece);
    MakeRoom();
    queue.PushNull();
}

void PieceList::AddText(std::string_view piece) {
    MakeRoom();
    queue.Push(piece);
}

OwnedValue PieceList::Finish() {
    while (!queue.IsEmpty()) AppendOldest();
    return std::move(list);
}

void PieceList::MakeRoom() {
    if (queue.IsFull()) AppendOldest();
}

void PieceList::AppendOldest() {
    const OwnedValue item = queue.PopInterned();
    ListRecord* record = GetList(list.Get());
    if (!record || !AppendListItem(*record, item.Get())) RuntimeError("Out of memory!");
}

OwnedValue SplitText(const ScriptText& text, const ScriptText& delimiter, Positions positions, Delimiters delimiters) {
    PieceList pieces(text);
    const std::optional<ByteRange> range = text.SearchRange(positions);
    if (!range || range->Length() == 0) return pieces.Finish();

    if (delimiter.Size() == 0) {
        for (size_t offset = range->start; offset < range->end; offset = text.After(offset)) {
            pieces.AddPiece(offset, std::min(text.After(offset), range->end));
        }
        return pieces.Finish();
    }

    const std::string_view searched = text.Slice(0, range->end);
    size_t pieceStart = range->start;
    for (size_t found; (found = searched.find(delimiter.Bytes(), pieceStart)) != std::string_view::npos;) {
        pieces.AddPiece(pieceStart, found);
        if (delimiters == Delimiters::kIncluded) pieces.AddText(delimiter.Bytes());
        pieceStart = found + delimiter.Size();
    }
    pieces.AddPiece(pieceStart, range->end);
    return pieces.Finish();
}

OwnedValue JoinText(Value list, const ScriptText& glue, Positions positions) {
    if (list.IsString()) return OwnedValue(list);
    if (!IsListTag(list.tag) && !list.Is(ValueTag::kRefRecord)) {
        RuntimeError(kBadTextOrBounds);
        return {};
    }

    // An item's text may come from a proc, which may change the list.
    ValueArray items = ItemsOf(list);
    const RootedSpan root(items);
    const size_t first = IndexOf(positions.start, items.size());
    const size_t end = IndexOf(positions.end, items.size());
    std::string joined;
    for (size_t index = first; index < end; ++index) {
        if (index > first) joined += glue.Bytes();
        items[index].IsString() ? joined += StringText(items[index].datum) : joined += FormatOneValue(items[index]);
        if (!CheckTextLength(joined.size())) return {};
    }
    return TextResult(joined);
}

OwnedValue JoinTextIds(std::span<const Value> texts) {
    std::string joined;
    for (const Value text : texts) {
        joined += ScriptText(text).Bytes();
        if (!CheckTextLength(joined.size())) return {};
    }
    return TextResult(joined);
}

}  // namespace orvak::server
