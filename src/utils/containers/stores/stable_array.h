#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace orvak {

/// A sequence that grows at its end and whose elements never move, so that a pointer to one lasts as long as the
/// element. The elements lie in blocks of `kBlockSize`, each made whole with default elements when the sequence first
/// reaches it, so that an element is found by a shift and a mask. For elements that can be made default and assigned.
template <typename Element, size_t kBlockShift = 8>
class StableArray {
public:
    static constexpr size_t kBlockSize = size_t{1} << kBlockShift;

    template <bool kIsConst>
    class Iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<kIsConst, const Element&, Element&>;
        using Array = std::conditional_t<kIsConst, const StableArray, StableArray>;

        Iterator() = default;
        Iterator(Array* array, size_t at) : array(array), at(at) {}

        reference operator*() const { return (*array)[at]; }
        auto* operator->() const { return &(*array)[at]; }
        Iterator& operator++() { return ++at, *this; }
        Iterator operator++(int) { return Iterator(array, at++); }
        friend bool operator==(const Iterator& one, const Iterator& other) { return one.at == other.at; }

    private:
        Array* array = nullptr;
        size_t at = 0;
    };

    size_t size() const { return count; }
    bool empty() const { return count == 0; }

    Element& operator[](size_t at) { return blocks[at >> kBlockShift][at & (kBlockSize - 1)]; }
    const Element& operator[](size_t at) const { return blocks[at >> kBlockShift][at & (kBlockSize - 1)]; }

    Iterator<false> begin() { return {this, 0}; }
    Iterator<false> end() { return {this, count}; }
    Iterator<true> begin() const { return {this, 0}; }
    Iterator<true> end() const { return {this, count}; }

    Element& push_back(Element element) {
        Element& slot = Slot(count);
        slot = std::move(element);
        ++count;
        return slot;
    }

    template <typename... Arguments>
    Element& emplace_back(Arguments&&... arguments) {
        return push_back(Element(std::forward<Arguments>(arguments)...));
    }

    /// The elements added or dropped at the end are default ones.
    void resize(size_t size) {
        for (; count > size; --count) (*this)[count - 1] = Element();
        if (size > count) Slot(size - 1);
        count = size;
    }

    void clear() {
        blocks.clear();
        count = 0;
    }

private:
    /// Makes the blocks up to the one that holds `at`.
    Element& Slot(size_t at) {
        while (blocks.size() <= at >> kBlockShift) blocks.push_back(std::make_unique<Element[]>(kBlockSize));
        return (*this)[at];
    }

    std::vector<std::unique_ptr<Element[]>> blocks;
    size_t count = 0;
};

}  // namespace orvak
