#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "server/model/memory/block_pool.h"
#include "server/model/memory/id_table.h"
#include "server/model/memory/value_map.h"
#include "utils/strings/unicode/encodings.h"
#include "world_format/values/value.h"

// The records of texts, lists, id arrays and the small things that point into others. Destroying one frees its memory
// and releases no references: deleting it, in the header of its kind, does that first.

namespace orvak::server {

using ListId = uint32_t;

/// One interned text.
struct StringRecord : Counted {
    uint32_t length = 0;
    char* text = nullptr;  ///< Ends in a zero byte and holds no other.
    uint32_t hash = 0;
    TextEncoding encoding{};
    bool permanent = false;  ///< Never deleted. Its count means nothing.
    /// The text is the end of another string's, which this one holds a reference to (`WorldState::stringOwners`).
    bool borrowed = false;

    StringRecord() = default;
    StringRecord(const StringRecord&) = delete;
    ~StringRecord() {
        if (!borrowed) BlockPool::Free(text, size_t{length} + 1);
    }

    std::string_view View() const { return {text, length}; }
};

/// A script's list. Each item and each associated value holds a reference. A key holds none, since every key is among
/// the items: whoever removes a key's last item removes its association too.
struct ListRecord : Counted {
    uint32_t length = 0;
    Value* items = nullptr;  ///< What lies beyond the length is not initialised.
    uint32_t capacity = 0;
    uint32_t keyHint = 0;  ///< Behind the item that last became a key: in a loop over the list, the next one to.
    uint32_t walkers = 0;  ///< Loops that read the items in place. Whatever changes the items tells them first.
    ValueMap associations;

    ListRecord() = default;
    ListRecord(const ListRecord&) = delete;
    ~ListRecord() { BlockPool::Free(items, capacity); }

    std::span<Value> Items() const { return {items, length}; }
};

/// Words that never change: a proc's code, a type's lists, an appearance's overlays.
struct IdArray : Counted {
    std::vector<uint32_t> items;
};

/// What a pointer leads to, and what its record's `target` and `key` then hold.
enum class PointerKind : uint8_t {
    kObjectVar = 1,  ///< The object and the var's name.
    kValue = 2,
    kListItem = 3,  ///< The list and the index.
    kGlobal = 4,    ///< The target's datum is the var's definition.
    kTemporary = 5,
    kLocal = 6,     ///< The datums are the call's instance id and the local's number.
    kArgument = 7,  ///< As `kLocal`.
    kSrc = 8,       ///< The target's datum is the call's instance id, as for the next two.
    kUsr = 9,
    kReturnValue = 10,
};

/// Holds a reference to both of its values.
struct PointerRecord : Counted {
    PointerKind kind{};
    Value target;
    Value key;
};

/// Names the filters of `owner`, or with a `filterKind` the one of that kind and tag. An owner that is an internal
/// object is a filter itself, and so is one tagged `kRefRecord`, whose datum is then the filter's id in the pool. Only
/// those two are held with a reference.
struct RefRecord : Counted {
    Value owner;
    uint8_t filterKind = 0;
    uint8_t filterTag = 0;
};

/// One entry of a savefile. While referenced it holds both the savefile and the entry's path.
struct SavefileBuffer : Counted {
    uint32_t savefile = kNoId;
    StringId path = kNoId;
};

}  // namespace orvak::server
