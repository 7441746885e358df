#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

#include "builder/database/id_index.h"
#include "utils/containers/stores/stable_array.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// Whether a text is written to the world file even if nothing marks it as used.
enum class Keep : bool { kIfUsed, kAlways };

/// The texts of the world being compiled. A new table holds the fixed names, at their ids.
///
/// Texts are entered for many passing purposes, so only those that are kept or marked as used reach the world file.
class StringTable {
public:
    StringTable();

    /// The id of the equal text, which is added if it is new. `kNoId` when the table is full.
    StringId Add(std::string_view text, Keep keep = Keep::kIfUsed);

    /// `kNoId` for a text that was never added.
    StringId Find(std::string_view text) const;

    bool Has(StringId id) const { return id < Size() && id != kNoId; }

    /// Empty for an unknown id. Followed by a NUL, and valid as long as the table.
    std::string_view Text(StringId id) const { return Has(id) ? entries[id].View() : ""; }

    void MarkUsed(StringId id);
    /// Marks the text of a text or file-name value; any other value has none.
    void MarkValueUsed(Value value);
    /// Takes back one `MarkUsed`.
    void Release(StringId id);

    /// What the world file holds at this id: nothing for a text that is not in use.
    std::string_view WrittenText(StringId id) const;
    /// The bytes that a loader needs for all written texts with their NULs.
    uint32_t StorageSize() const;

    /// The highest id plus one.
    uint32_t Size() const { return static_cast<uint32_t>(entries.size()); }

private:
    struct Entry {
        const char* characters = "";  ///< In `texts`, and followed by a NUL.
        uint32_t length = 0;
        uint32_t uses = 0;
        bool kept = false;

        std::string_view View() const { return {characters, length}; }
    };

    StringId Find(std::string_view text, size_t hash) const;
    /// An entry for a copy of the text.
    Entry CopyText(std::string_view text);

    StableArray<Entry> entries;
    /// The characters of every text, which stay where they are while the table lives, and move with it.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> texts =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    IdIndex index;
};

}  // namespace orvak::builder
