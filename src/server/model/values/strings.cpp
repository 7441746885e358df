#include "server/model/values/strings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/text_codes.h"
#include "utils/game_text/text_macros.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak::server {
namespace {

const StringRecord& MakeEmptyRecord() {
    // Never destroyed, since its text is not the pool's.
    static char text[] = "";
    auto* record = new StringRecord;
    record->text = text;
    return *record;
}

StringId Find(std::string_view text, uint32_t hash) {
    return world.stringIndex.Find(hash, [text](StringId id) { return world.strings.Find(id)->View() == text; });
}

/// A record with no reference, not yet in the index, for a text that ends in a zero byte and that it takes over:
/// the pool's block of `length` + 1 bytes, or the end of another string's text. Null when the table is full.
[[gnu::always_inline]] inline StringRecord* NewRecord(StringId& id, uint32_t length, uint32_t hash,
                                                      TextEncoding encoding) {
    const auto added = world.strings.Add();
    id = added.id;
    if (!added.record) return nullptr;
    added.record->refCount = 0;
    added.record->length = length;
    added.record->hash = hash;
    added.record->encoding = encoding;
    return added.record;
}

/// With no reference, and not yet in the index.
StringId AddRecord(std::string_view text, uint32_t hash, TextEncoding encoding) {
    char* copy = BlockPool::Allocate<char>(text.size() + 1);
    StringId id;
    StringRecord* record = NewRecord(id, static_cast<uint32_t>(text.size()), hash, encoding);
    if (!record) {
        BlockPool::Free(copy, text.size() + 1);
        return kNoId;
    }
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    record->text = copy;
    return id;
}

bool FitsString(std::string_view text) {
    if (text.size() <= kMaxStringLength) return true;
    ReportOutOfMemory();
    return false;
}

StringId Add(std::string_view text, uint32_t hash, TextEncoding encoding) {
    if (!FitsString(text)) return kNoId;
    const StringId id = AddRecord(text, hash, encoding);
    if (id != kNoId) world.stringIndex.Insert(hash, id);
    return id;
}

std::string_view UpToZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

/// The encoding of a text that is stored as it stands: one with no zero byte that is not taken for ANSI.
[[gnu::always_inline]] inline std::optional<TextEncoding> EncodingAsItStands(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const TextEncoding encoding = DetectEncoding(text, TextCodes::kAllowed);
    return encoding == TextEncoding::kAnsi ? std::nullopt : std::optional(encoding);
}

/// A new text of the buffer's bytes, which it takes over, leaving the buffer empty.
StringId AdoptBuffer(StringBuffer& text, uint32_t hash, TextEncoding encoding) {
    if (!FitsString(text.View())) return kNoId;
    const uint32_t length = static_cast<uint32_t>(text.Size());
    char* bytes = text.Release();
    StringId id;
    StringRecord* record = NewRecord(id, length, hash, encoding);
    if (!record) {
        BlockPool::Free(bytes, size_t{length} + 1);
        return kNoId;
    }
    record->text = bytes;
    world.stringIndex.Insert(hash, id);
    return id;
}

/// Converted a piece at a time into memory that the table takes over, so that a long text is held beside its source
/// once, not twice.
StringId InternFromAnsi(std::string_view text) {
    constexpr size_t kPieceLength = 64 * 1024;
    StringBuffer converted;
    while (!text.empty()) {
        // A text code's mark is read with the byte after it, so no piece ends just after one.
        size_t length = std::min(text.size(), kPieceLength);
        while (length < text.size() && text[length - 1] == kTextCodeMark) ++length;
        converted.Append(Ansi2Utf8(text.substr(0, length), TextCodes::kAllowed));
        text.remove_prefix(length);
    }
    const uint32_t hash = StringHash(converted.View());
    const StringId known = Find(converted.View(), hash);
    return known != kNoId ? known : AdoptBuffer(converted, hash, TextEncoding::kUtf8);
}

/// A text that is not stored as it stands: it is cut at its first zero byte, or converted from ANSI.
StringId InternAltered(std::string_view text) {
    if (const std::string_view cut = UpToZero(text); cut.size() != text.size()) return InternString(cut);
    return InternFromAnsi(text);
}

/// A tail shares the bytes of its whole only where it is long and most of the whole, so that what it keeps alive is
/// never much more than itself.
constexpr size_t kLeastSharedTail = 64 * 1024;

bool SharesBytes(size_t tail, size_t whole) {
    return tail >= kLeastSharedTail && tail >= whole / 2;
}

/// The string whose bytes a borrowed one's text lies in, which the borrowed one no longer names.
StringId TakeOwner(StringId borrowed) {
    auto owner = world.stringOwners.extract(borrowed);
    return owner ? owner.mapped() : kNoId;
}

void MakePermanent(StringId id) {
    StringRecord* record = world.strings.Find(id);
    if (!record) return;
    record->permanent = true;
    record->refCount = kPermanentStringCount;
}

void ReportBrokenString(StringId id, const StringRecord& record) {
    constexpr uint32_t kShownBytes = 16;
    std::string line = StrFormat("Broken string %u at %p:", id, static_cast<const void*>(record.text));
    for (uint32_t index = 0; index < std::min(kShownBytes, record.length + 1); ++index) {
        StrAppendFormat(line, " %02X", static_cast<uint8_t>(record.text[index]));
    }
    InternalBugPrinter("%s\n", line.c_str());
}

}  // namespace

const StringRecord& detail::kEmptyStringRecord = MakeEmptyRecord();

uint32_t StringHash(std::string_view text) {
    return HashBytes(text.data(), text.size());
}

StringId InternString(std::string_view text) {
    return InternHashedString(text, StringHash(text));
}

StringId InternHashedString(std::string_view text, uint32_t hash) {
    // What is in the table has been checked, so only a new text is.
    if (const StringId known = Find(text, hash); known != kNoId) return known;
    const std::optional<TextEncoding> encoding = EncodingAsItStands(text);
    return encoding ? Add(text, hash, *encoding) : InternAltered(text);
}

StringId InternString(StringBuffer& text) {
    const std::string_view view = text.View();
    const uint32_t hash = StringHash(view);
    if (const StringId known = Find(view, hash); known != kNoId) return known;
    const std::optional<TextEncoding> encoding = EncodingAsItStands(view);
    return encoding ? AdoptBuffer(text, hash, *encoding) : InternAltered(view);
}

StringId InternGivenString(StringBuffer text) {
    const std::string_view view = text.View();
    const bool isAnsi = view.find('\0') == std::string_view::npos && !EncodingAsItStands(view);
    if (isAnsi) text.ConvertFromAnsi(TextCodes::kAllowed);
    return InternString(text);
}

StringId InternStringTail(StringId whole, size_t offset) {
    const StringRecord& source = GetStringEntry(whole);
    const std::string_view tail = source.View().substr(std::min<size_t>(offset, source.length));
    if (!SharesBytes(tail.size(), source.length)) return InternString(tail);
    const uint32_t hash = StringHash(tail);
    if (const StringId known = Find(tail, hash); known != kNoId) return known;
    // The whole holds no zero byte, but a tail that begins inside a character is no longer UTF-8.
    const std::optional<TextEncoding> encoding = EncodingAsItStands(tail);
    if (!encoding) return InternAltered(tail);

    const StringId owner = source.borrowed ? world.stringOwners.at(whole) : whole;
    StringId id;
    StringRecord* record = NewRecord(id, static_cast<uint32_t>(tail.size()), hash, *encoding);
    if (!record) return kNoId;
    record->text = const_cast<char*>(tail.data());
    record->borrowed = true;
    world.stringOwners.emplace(id, owner);
    StringIncRef(owner);
    world.stringIndex.Insert(hash, id);
    return id;
}

StringId InternString(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::kAnsi) return InternString(Ansi2Utf8(text, TextCodes::kAllowed));
    const uint32_t hash = StringHash(text);
    const StringId known = Find(text, hash);
    return known != kNoId ? known : Add(text, hash, encoding);
}

StringId InternMixedString(std::string_view text) {
    return InternString(PartialAnsi2Utf8(text));
}

StringId InternStringFiltered(std::string_view text) {
    std::string filtered(UpToZero(text));
    ApplyTextMacrosPlain(filtered);
    return InternString(filtered);
}

StringId InternPermanentString(std::string_view text) {
    const StringId id = InternString(text);
    MakePermanent(id);
    return id;
}

bool AddLoadedString(StringId id, std::string_view text) {
    if (id == kNoId) return true;
    text = UpToZero(text);
    TextEncoding encoding = DetectEncoding(text, TextCodes::kAllowed);
    std::string converted;
    if (encoding == TextEncoding::kAnsi) {
        text = converted = Ansi2Utf8(text, TextCodes::kAllowed);
        encoding = TextEncoding::kUtf8;
    }

    const uint32_t hash = StringHash(text);
    const bool isFirst = Find(text, hash) == kNoId;
    if (AddRecord(text, hash, encoding) != id) return false;
    if (isFirst) world.stringIndex.Insert(hash, id);
    MakePermanent(id);
    return true;
}

StringId ConcatStrings(StringId first, StringId second) {
    const StringRecord& left = GetStringEntry(first);
    const StringRecord& right = GetStringEntry(second);
    if (left.length == 0) return second;
    if (right.length == 0) return first;

    const TextEncoding encoding = std::max(left.encoding, right.encoding);
    const size_t length = size_t{left.length} + right.length;
    const auto joinIn = [&](char* buffer) {
        std::ranges::copy(right.View(), std::ranges::copy(left.View(), buffer).out);
        return InternString({buffer, length}, encoding);
    };
    std::array<char, 512> room;
    return length <= room.size() ? joinIn(room.data()) : joinIn(std::make_unique_for_overwrite<char[]>(length).get());
}

StringId FindStringId(std::string_view text) {
    return text.empty() ? kNoId : Find(text, StringHash(text));
}

StringId InternCkeyOf(StringId text) {
    if (text == kNoId || text == kEmptyTextValue.datum) return kNoId;
    return InternString(ToCkey(WithoutTextCodes(StringText(text))));
}

StringId CKeyStringId(StringId text) {
    return text == kNoId ? kNoId : InternString(ToCKey(WithoutTextCodes(StringText(text))));
}

void CheckAllStrings() {
    world.strings.ForEach([](StringId id, const StringRecord& record) {
        if (StringHash(record.View()) != record.hash) ReportBrokenString(id, record);
    });
}

void DeleteString(StringId id, const StringRecord& record) {
    // The index finds it by the hash that it was filed under, so a damaged text still leaves the index whole.
    if (StringHash(record.View()) != record.hash) {
        InternalBugPrinter("Broken string %u deleted\n", id);
        CheckAllStrings();
    }
    world.stringIndex.Erase(record.hash, id);
    if (!record.borrowed) return world.strings.Remove(id);
    // A borrowed text lies in its owner's, which this one held alive.
    const StringId owner = TakeOwner(id);
    world.strings.Remove(id);
    StringDecRef(owner);
}

}  // namespace orvak::server
