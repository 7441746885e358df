#include "utils/strings/encoders/string_editor.h"

#include <algorithm>
#include <limits>
#include <new>

#include "utils/strings/format.h"
#include "utils/strings/string_bugs.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// Lengths must fit the `int`s of `QXString` and of the scripts.
constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();

bool TryToReserve(std::string& text, size_t extra) {
    if (extra > kMaxLength || text.size() + extra > kMaxLength) return false;
    try {
        text.reserve(text.size() + extra);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

StringEditor& StringEditor::operator=(const char* newText) {
    const std::string copy(ViewOf(newText));
    Clear();
    return Add(copy);
}

std::string StringEditor::DetachStr() {
    lockCount = 0;
    return std::exchange(text, {});
}

void StringEditor::AttachStr(std::string newText) {
    Free();
    text = std::move(newText);
}

void StringEditor::Free() {
    std::string().swap(text);
    lockCount = 0;
}

bool StringEditor::Grow(size_t count) {
    if (lockCount == 0) Spill();
    if (TryToReserve(text, count)) return true;
    ReportStringBug("Out of memory!\n");
    Free();
    return false;
}

StringEditor& StringEditor::AddAfterGrowing(std::string_view piece) {
    const bool ownText =
        std::less_equal()(ConstStr(), piece.data()) && std::less()(piece.data(), ConstStr() + Length());
    if (ownText) return Add(std::string(piece));
    if (Grow(piece.size())) text.append(piece);
    return *this;
}

void StringEditor::Truncate(size_t length) {
    if (length > text.size()) {
        return ReportStringBug("StringEditor::Truncate(" + std::to_string(static_cast<int>(length)) + ") overflow\n");
    }
    text.resize(length);
}

void StringEditor::RTrim() {
    text.resize(TrimTrailingSpace(text).size());
}

void StringEditor::Insert(std::string_view piece, int position) {
    const auto offset = static_cast<size_t>(std::max(position, 0));
    ReplaceRange(offset, offset, piece);
}

void StringEditor::ReplaceRange(size_t from, size_t to, std::string_view piece) {
    from = std::min(from, text.size());
    text.replace(from, std::max(from, to) - from, piece);
}

std::string_view StringEditor::Range(size_t from, size_t to) const {
    const std::string_view upToEnd = View().substr(0, to);
    return upToEnd.substr(std::min(from, upToEnd.size()));
}

StringEditor& StringEditor::AddSelfCopy(size_t from, size_t to) {
    return Add(Range(from, to));
}

StringEditor& StringEditor::AddTabs(int count) {
    return Add(std::string(static_cast<size_t>(std::max(count, 0)), '\t'));
}

StringEditor& StringEditor::AddPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    AddVPrintf(format, arguments);
    va_end(arguments);
    return *this;
}

StringEditor& StringEditor::AddVPrintf(const char* format, va_list arguments) {
    return Add(StrFormatV(format, arguments));
}

}  // namespace orvak
