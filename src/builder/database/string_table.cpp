/*
 * Stores each distinct text once and finds it again through a hash index. Characters are copied
 * into a buffer that only grows, while the entries count uses. Those counts and the kept mark
 * decide what is written, but an unused text still holds its id.
 */
#include "builder/database/string_table.h"

#include <algorithm>

#include "utils/containers/intern_index.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

size_t HashOf(std::string_view text) {
    return HashText(text);
}

}  // namespace

StringTable::StringTable() {
    // This must fill the empty table in array order, since each name's id comes from its place.
    for (const std::string_view name : kFixedNameTexts) Add(name, Keep::kAlways);
}

StringId StringTable::Add(std::string_view text, Keep keep) {
    const size_t hash = HashOf(text);
    StringId id = Find(text, hash);
    if (id == kNoId) {
        if (Size() >= kMaxTableSize) return kNoId;
        if (Size() == kNoId) entries.emplace_back();
        id = Size();
        entries.push_back(CopyText(text));
        index.Insert(hash, id);
    }
    // The mark is only ever set: a later `Add` with `kIfUsed` does not take it back.
    if (keep == Keep::kAlways) entries[id].kept = true;
    return id;
}

StringTable::Entry StringTable::CopyText(std::string_view text) {
    auto* characters = static_cast<char*>(texts->allocate(text.size() + 1, 1));
    *std::ranges::copy(text, characters).out = '\0';
    return {characters, static_cast<uint32_t>(text.size())};
}

StringId StringTable::Find(std::string_view text) const {
    return Find(text, HashOf(text));
}

StringId StringTable::Find(std::string_view text, size_t hash) const {
    // Different texts can share a hash, so the characters decide.
    return index.Find(hash, [&](StringId id) { return entries[id].View() == text; });
}

void StringTable::MarkUsed(StringId id) {
    if (Has(id)) ++entries[id].uses;
}

void StringTable::MarkValueUsed(Value value) {
    if (value.IsString() || value.Is(ValueTag::kFile)) MarkUsed(value.datum);
}

void StringTable::Release(StringId id) {
    if (Has(id) && entries[id].uses > 0) --entries[id].uses;
}

std::string_view StringTable::WrittenText(StringId id) const {
    return Has(id) && (entries[id].kept || entries[id].uses > 0) ? Text(id) : "";
}

uint32_t StringTable::StorageSize() const {
    size_t bytes = 0;
    // An unused text still costs its NUL: a used "ab" and an unused "xyz" take 3 + 1 = 4 bytes.
    for (StringId id = 0; id < Size(); ++id) bytes += WrittenText(id).size() + 1;
    return static_cast<uint32_t>(bytes);
}

}  // namespace orvak::builder
