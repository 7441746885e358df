/*
 * Turns texts into ids, so that equal texts interned while the world runs share one record. A text
 * is hashed and looked up in the index; a new one is cut at its first zero byte, brought to UTF-8
 * if it is ANSI, then copied into the block pool and filed by its hash. Loaded strings take ids
 * fixed beforehand and become permanent. New records start without a reference, so whoever stores
 * an id must count it, and deletion takes the record out of both the index and the table.
 */
#include "server/model/tables/values/strings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/text_codes.h"
#include "utils/game_text/text_macros.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"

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
    // The hash only narrows the search; comparing the text keeps two texts with the same hash
    // apart. The record is used without a null check, so the index must hold only ids of live
    // records.
    return world.stringIndex.Find(hash, [text](StringId id) { return world.strings.Find(id)->View() == text; });
}

/// With no reference, and not yet in the index.
StringId AddRecord(std::string_view text, uint32_t hash, TextEncoding encoding) {
    char* copy = BlockPool::Allocate<char>(text.size() + 1);
    const auto [id, record] = world.strings.Add();
    if (!record) {
        BlockPool::Free(copy, text.size() + 1);
        return kNoId;
    }
    // An empty view may have a null pointer, which `memcpy` must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    record->refCount = 0;
    record->length = static_cast<uint32_t>(text.size());
    record->text = copy;
    record->hash = hash;
    record->encoding = encoding;
    return id;
}

StringId Add(std::string_view text, uint32_t hash, TextEncoding encoding) {
    if (text.size() > kMaxStringLength) {
        ReportOutOfMemory();
        return kNoId;
    }
    const StringId id = AddRecord(text, hash, encoding);
    // Only a record that was really made is filed, so a full table leaves the index as it was.
    if (id != kNoId) world.stringIndex.Insert(hash, id);
    return id;
}

std::string_view UpToZero(std::string_view text) {
    // Without a zero byte `find` gives `npos`, and `substr` then keeps the whole text.
    return text.substr(0, text.find('\0'));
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
    // The closing zero is shown too: a text of length 3 prints 4 bytes, and one of 16 or more
    // prints 16.
    for (uint32_t index = 0; index < std::min(kShownBytes, record.length + 1); ++index) {
        // The cast stops a negative `char` from being widened to a full `int`, which would print
        // as FFFFFFE9 instead of E9.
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

// The hash must be `StringHash` of this very text, since the new record is filed under it
// unchanged.
StringId InternHashedString(std::string_view text, uint32_t hash) {
    // What is in the table has been checked, so only a new text is.
    if (const StringId known = Find(text, hash); known != kNoId) return known;

    // The shorter text needs its own hash and lookup: "ab\0cd" ends up with the id of "ab". It
    // holds no zero byte, so this happens once.
    if (const std::string_view cut = UpToZero(text); cut.size() != text.size()) return InternString(cut);
    const TextEncoding encoding = DetectEncoding(text, TextCodes::kAllowed);
    if (encoding == TextEncoding::kAnsi) return InternString(Ansi2Utf8(text, TextCodes::kAllowed), TextEncoding::kUtf8);
    return Add(text, hash, encoding);
}

StringId InternString(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::kAnsi) return InternString(Ansi2Utf8(text, TextCodes::kAllowed));
    // The text is taken as it is, with no cut and no detection; the caller answers for its
    // encoding.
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
    // Owns the converted bytes that `text` then points into, so it must outlive the block below.
    std::string converted;
    if (encoding == TextEncoding::kAnsi) {
        text = converted = Ansi2Utf8(text, TextCodes::kAllowed);
        encoding = TextEncoding::kUtf8;
    }

    const uint32_t hash = StringHash(text);
    // Loaded texts may repeat, and each still needs its own id. If ids 5 and 9 both hold "abc",
    // both get records, but lookups give 5.
    const bool isFirst = Find(text, hash) == kNoId;
    // The table hands out the id itself, so strings must be added in the order that makes it match
    // the expected one.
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
    // Widened before adding, so that two long texts cannot wrap 32 bits and slip under the length
    // limit in `Add`.
    const size_t length = size_t{left.length} + right.length;
    const auto joinIn = [&](char* buffer) {
        std::ranges::copy(right.View(), std::ranges::copy(left.View(), buffer).out);
        return InternString({buffer, length}, encoding);
    };
    std::array<char, 512> room;
    // Up to 512 bytes are joined on the stack. The heap buffer is a temporary that lives until the
    // full expression ends, so it is still there while `joinIn` interns from it.
    return length <= room.size() ? joinIn(room.data()) : joinIn(std::make_unique_for_overwrite<char[]>(length).get());
}

StringId FindStringId(std::string_view text) {
    // Adds nothing and looks for the exact bytes, so a text that interning would cut or convert is
    // not found in its raw form.
    return text.empty() ? kNoId : Find(text, StringHash(text));
}

StringId InternCkeyOf(StringId text) {
    // An empty text gives none here, whereas `CKeyStringId` gives none only for no text at all.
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
        // The record is still in the table at this point, so the check prints its bytes as well.
        CheckAllStrings();
    }
    // The index entry goes before the record, because `Find` reads the record of an id that the
    // index offers.
    world.stringIndex.Erase(record.hash, id);
    world.strings.Remove(id);
}

}  // namespace orvak::server
