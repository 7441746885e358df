#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace orvak {

/// The growing array of the exported interfaces. Inside the library `std::vector` serves.
template <typename Element>
class QXArray {
public:
    QXArray() = default;
    QXArray(std::initializer_list<Element> elements) : elements(elements) {}
    explicit QXArray(std::vector<Element> elements) : elements(std::move(elements)) {}

    size_t Count() const { return elements.size(); }
    bool IsEmpty() const { return elements.empty(); }
    Element& operator[](size_t index) { return elements[index]; }
    const Element& operator[](size_t index) const { return elements[index]; }
    auto begin() { return elements.begin(); }
    auto end() { return elements.end(); }
    auto begin() const { return elements.begin(); }
    auto end() const { return elements.end(); }

    /// Drops the elements that do not fit.
    void SetCapacity(size_t capacity) {
        if (capacity < Count()) SetSize(capacity);
        if (capacity < elements.capacity()) elements.shrink_to_fit();
        elements.reserve(capacity);
    }
    /// New elements are zero or default-constructed.
    void SetSize(size_t count) { elements.resize(count); }
    void Free() { SetCapacity(0); }

    void Add(Element element) { elements.push_back(std::move(element)); }

    /// False for an index beyond the count.
    bool InsertAt(size_t index, Element element) {
        if (index > Count()) return false;
        elements.insert(begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
        return true;
    }

    /// Removes the first that is equal; false when there is none.
    bool RemoveValue(const Element& element) {
        const auto place = std::ranges::find(elements, element);
        if (place == end()) return false;
        elements.erase(place);
        return true;
    }

private:
    std::vector<Element> elements;
};

}  // namespace orvak
