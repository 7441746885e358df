#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"

namespace orvak::server {

/// Texts that are to be interned soon, oldest first. Each is hashed as it joins, which starts fetching its place in the
/// string index: with a few queued, those fetches overlap rather than each waiting for memory in turn, which is what
/// most of the time of making many texts at once goes to once the index outgrows the cache. Whoever queues them interns
/// them oldest first, so they get the ids and counts that interning each as it came would give.
///
/// `Extra` is what the user keeps beside each text. A text is either a view of memory that stays put until it is
/// interned, or built in the `Buffer` that `NextBuffer` gives, which lasts as long. World thread only.
template <typename Extra, typename Buffer = std::string>
class StringLookahead {
public:
    /// Enough to cover the wait for memory with the work of making the texts.
    static constexpr size_t kDepth = 16;

    struct Entry {
        std::string_view text;
        uint32_t hash = 0;
        bool isNull = false;
        Extra extra{};
        Buffer buffer;
    };

    bool IsEmpty() const { return count == 0; }
    bool IsFull() const { return count == kDepth; }

    /// Where the next text may be built. It still holds what was built there last; only the next `Push` keeps it.
    /// Not when full.
    Buffer& NextBuffer() { return At(count).buffer; }

    /// Not when full.
    void Push(std::string_view text, Extra extra = {}) {
        const uint32_t hash = StringHash(text);
        PrefetchString(hash);
        Entry& entry = At(count++);
        entry.text = text;
        entry.hash = hash;
        entry.isNull = false;
        entry.extra = extra;
    }

    /// Stands for null. Not when full.
    void PushNull() {
        Entry& entry = At(count++);
        entry.isNull = true;
        entry.extra = {};
    }

    /// Not when empty.
    const Entry& Oldest() const { return entries[first]; }

    /// Interns the oldest text and takes it out: its value, or null for none. Not when empty.
    OwnedValue PopInterned() {
        const Entry& entry = entries[first];
        first = (first + 1) % kDepth;
        --count;
        return entry.isNull ? OwnedValue() : OwnedValue(MakeStringValue(InternHashedString(entry.text, entry.hash)));
    }

    /// Forgets what is queued, without interning it.
    void Clear() { first = count = 0; }

private:
    Entry& At(size_t index) { return entries[(first + index) % kDepth]; }

    std::array<Entry, kDepth> entries;
    size_t first = 0;
    size_t count = 0;
};

}  // namespace orvak::server
