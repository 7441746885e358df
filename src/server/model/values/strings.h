#pragma once

#include <string_view>

#include "server/model/memory/string_buffer.h"
#include "server/model/values/ref_counts.h"

// Every text of a world exists once and goes by its id. A new string has no reference yet; it is deleted by the release
// of its last one, so take one before anything else can.

namespace orvak::server {

/// No text is longer.
inline constexpr size_t kMaxStringLength = INT32_MAX;

/// What the count of a permanent string is kept near, so that its releases stay on the fast path.
inline constexpr uint32_t kPermanentStringCount = 0x40000000;

/// Finds or adds the text, up to its first zero byte. One that is not valid UTF-8 is converted from ANSI. `kNoId` when
/// the table is full.
StringId InternString(std::string_view text);

/// The hash by which the table finds a text.
uint32_t StringHash(std::string_view text);

/// As `InternString(text)`, for the text's `StringHash`.
StringId InternHashedString(std::string_view text, uint32_t hash);

/// Takes the text's bytes over, and leaves it empty, when they are stored as they stand: for a new text that holds no
/// zero byte and is not converted from ANSI. Any other text is interned as `InternString(text.View())` would intern it,
/// and stays with the caller. When the table is full the result is `kNoId`, and the text may be gone.
StringId InternString(StringBuffer& text);
/// As `InternString(text.View())`, for a text that the caller gives up: one that is converted from ANSI is converted
/// where it lies, and then taken over, so that a long text is never held beside its conversion.
StringId InternGivenString(StringBuffer text);

/// The text of `whole` from byte `offset` on. A long tail that is most of its whole shares the whole's bytes instead
/// of copying them, and holds a reference to the whole, which then lasts as long as the tail does.
StringId InternStringTail(StringId whole, size_t offset);

/// For a text that the caller knows to be valid, with no zero byte, and ASCII or not.
StringId InternString(std::string_view text, TextEncoding encoding);

/// For a mixture of UTF-8 and ANSI.
StringId InternMixedString(std::string_view text);

/// Translates the language's text macros first.
StringId InternStringFiltered(std::string_view text);

/// A string that lasts as long as the world.
StringId InternPermanentString(std::string_view text);

/// The world file's next string, which is permanent and gets the next id even when an earlier one has the same text.
/// `id` is its place in the file. False when the table is full.
[[nodiscard]] bool AddLoadedString(StringId id, std::string_view text);

/// The two texts as one.
StringId ConcatStrings(StringId first, StringId second);

/// `kNoId` for the empty text and for one that has not been interned.
StringId FindStringId(std::string_view text);

/// The canonical key of the text, as `ckey()` gives it. `kNoId` for none and for the empty text.
StringId InternCkeyOf(StringId text);

/// The text as `ckeyEx()` gives it.
StringId CKeyStringId(StringId text);

/// Reports each string whose bytes are no longer those that were interned.
void CheckAllStrings();

/// For ref_counts.cpp. A string whose bytes have changed is reported, with every other such string, as it goes.
void DeleteString(StringId id, const StringRecord& record);

namespace detail {
extern const StringRecord& kEmptyStringRecord;
}

/// An empty record for an id that names nothing.
inline const StringRecord& GetStringEntry(StringId id) {
    const StringRecord* record = world.strings.Find(id);
    return record ? *record : detail::kEmptyStringRecord;
}

/// Starts fetching the place where the table would find a text of this `StringHash`, to be interned soon after.
/// Built-ins that make many texts hash a few ahead of interning them, so that these fetches overlap rather than each
/// waiting for memory in turn.
inline void PrefetchString(uint32_t hash) {
    world.stringIndex.Prefetch(hash);
}

/// Followed by a zero byte. It lasts as long as the string.
inline std::string_view StringText(StringId id) {
    return GetStringEntry(id).View();
}

/// Null for `kNoId`. Adds no reference.
constexpr Value MakeStringValue(StringId id) {
    return MakeRefValue(id, ValueTag::kString);
}

/// Adds no reference.
inline Value InternStringValue(std::string_view text) {
    return MakeStringValue(InternString(text));
}

inline void StringIncRef(StringId id) {
    ValueIncRef(MakeStringValue(id));
}

inline void StringDecRef(StringId id) {
    ValueDecRef(MakeStringValue(id));
}

inline void AssignStringId(StringId& slot, StringId id) {
    StringIncRef(id);
    StringDecRef(std::exchange(slot, id));
}

inline void ClearStringId(StringId& slot) {
    AssignStringId(slot, kNoId);
}

}  // namespace orvak::server
