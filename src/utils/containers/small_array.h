#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/containers/container_bugs.h"

namespace orvak {

/// The most elements of an array whose count is sent or stored in 16 bits.
inline constexpr size_t kSmallArrayLimit = 65504;

/// An array that needs no heap until it has more than 32 elements. Growth beyond `kLimit` is refused, and changes
/// nothing. Growth for which there is no memory is reported, and leaves the array empty. Elements can be
/// default-constructed and moved.
template <typename Element, size_t kLimit = kSmallArrayLimit>
class SmallArray {
public:
    size_t Count() const { return IsInline() ? inlineCount : heap.size(); }
    bool IsEmpty() const { return Count() == 0; }

    Element* begin() { return IsInline() ? inlineElements.data() : heap.data(); }
    const Element* begin() const { return IsInline() ? inlineElements.data() : heap.data(); }
    Element* end() { return begin() + Count(); }
    const Element* end() const { return begin() + Count(); }
    Element& operator[](size_t index) { return begin()[index]; }
    const Element& operator[](size_t index) const { return begin()[index]; }

    bool Reserve(size_t count) {
        if (count > kLimit) return false;
        if (count <= std::max(kInlineCapacity, heap.capacity())) return true;
        try {
            heap.reserve(std::max(count, 2 * Count()));
        } catch (const std::bad_alloc&) {
            return LoseEverything();
        }
        std::move(inlineElements.begin(), inlineElements.begin() + inlineCount, std::back_inserter(heap));
        inlineCount = 0;
        return true;
    }

    /// The new element, or null.
    Element* Push(Element element = {}) {
        if (!Reserve(Count() + 1)) return nullptr;
        return IsInline() ? &(inlineElements[inlineCount++] = std::move(element))
                          : &heap.emplace_back(std::move(element));
    }

    bool AppendAll(std::span<const Element> others) {
        // Growing would move them if they are this array's own.
        std::vector<Element> copies;
        try {
            copies.assign(others.begin(), others.end());
        } catch (const std::bad_alloc&) {
            return LoseEverything();
        }
        if (!Reserve(Count() + copies.size())) return false;
        for (Element& element : copies) Push(std::move(element));
        return true;
    }

    bool Assign(std::span<const Element> others) {
        SmallArray copy;
        if (!copy.AppendAll(others)) return false;
        *this = std::move(copy);
        return true;
    }

    /// An index beyond the count means the end.
    bool InsertAt(size_t index, Element element) {
        if (!Push(std::move(element))) return false;
        MoveRange(index, Count() - 1, 1);
        return true;
    }

    void RemoveAt(size_t index) {
        if (index < Count()) CutAt(std::move(begin() + index + 1, end(), begin() + index));
    }

    template <typename Test>
    void RemoveMatching(Test test) {
        CutAt(std::remove_if(begin(), end(), test));
    }

    /// The index of the last element that passes, or -1.
    template <typename Test>
    int FindLast(Test test) const {
        int index = static_cast<int>(Count()) - 1;
        while (index >= 0 && !test(begin()[index])) --index;
        return index;
    }

    /// Moves up to `count` elements from `from` so that they start at `to`; those in between close the gap.
    void MoveRange(size_t to, size_t from, size_t count) {
        if (std::max(to, from) >= Count()) return;
        count = std::min(count, Count() - std::max(to, from));
        Element* first = begin() + std::min(to, from);
        std::rotate(first, to < from ? begin() + from : first + count, begin() + std::max(to, from) + count);
    }

    /// Both leave it empty; `Free` gives up the heap too.
    void Clear() { CutAt(begin()); }
    void Free() { *this = SmallArray(); }

private:
    static constexpr size_t kInlineCapacity = 32;

    bool IsInline() const { return heap.capacity() == 0; }

    /// False.
    bool LoseEverything() {
        ReportContainerBug("Out of memory!\n");
        Free();
        return false;
    }

    void CutAt(Element* newEnd) {
        const auto count = newEnd - begin();
        if (!IsInline()) {
            heap.erase(heap.begin() + count, heap.end());
            return;
        }
        std::generate(newEnd, end(), [] { return Element(); });
        inlineCount = static_cast<uint8_t>(count);
    }

    std::vector<Element> heap;
    uint8_t inlineCount = 0;
    std::array<Element, kInlineCapacity> inlineElements{};
};

/// The same with a 32-bit count.
template <typename Element>
using PtrArray = SmallArray<Element, std::numeric_limits<int32_t>::max()>;

}  // namespace orvak
