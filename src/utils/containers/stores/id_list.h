#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvak {

/// A short list of ids in the order in which they were put there. An id may occur more than once.
class IdList {
public:
    /// What `At` gives past the end.
    static constexpr uint32_t kNoEntry = 0xFFFF;

    bool IsEmpty() const { return ids.empty(); }
    uint32_t Count() const { return static_cast<uint32_t>(ids.size()); }
    bool Contains(uint32_t id) const { return std::ranges::find(ids, id) != ids.end(); }
    uint32_t At(uint32_t index) const { return index < ids.size() ? ids[index] : kNoEntry; }
    uint32_t Front() const { return At(0); }

    void PushFront(uint32_t id) { ids.insert(ids.begin(), id); }
    void Append(uint32_t id) { ids.push_back(id); }
    void PopFront() { Remove(Front()); }
    /// Removes the first occurrence; false when there is none.
    bool Remove(uint32_t id) {
        const auto place = std::ranges::find(ids, id);
        if (place == ids.end()) return false;
        ids.erase(place);
        return true;
    }
    void FreeAll() { ids = std::vector<uint32_t>(); }

    auto begin() const { return ids.begin(); }
    auto end() const { return ids.end(); }

private:
    std::vector<uint32_t> ids;
};

}  // namespace orvak
