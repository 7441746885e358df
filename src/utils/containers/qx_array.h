#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvak {

/// The growing array of the exported interfaces. Inside the library `std::vector` serves. A change for which there is
/// no memory gives false and leaves the array as it was.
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
    bool SetCapacity(size_t capacity) {
        if (capacity == elements.capacity()) return true;
        return Try([&] {
            std::vector<Element> resized;
            resized.reserve(capacity);
            const size_t kept = std::min(capacity, Count());
            const auto first = std::make_move_iterator(elements.begin());
            resized.insert(resized.end(), first, first + static_cast<std::ptrdiff_t>(kept));
            elements = std::move(resized);
        });
    }
    /// New elements are zero or default-constructed.
    bool SetSize(size_t count) {
        return Try([&] { elements.resize(count); });
    }
    void Free() { elements = std::vector<Element>(); }

    bool Add(Element element) {
        return Try([&] { elements.push_back(std::move(element)); });
    }

    /// False for an index beyond the count.
    bool InsertAt(size_t index, Element element) {
        if (index > Count()) return false;
        return Try([&] { elements.insert(begin() + static_cast<std::ptrdiff_t>(index), std::move(element)); });
    }

    /// Removes the first that is equal; false when there is none.
    bool RemoveValue(const Element& element) {
        const auto place = std::ranges::find(elements, element);
        if (place == end()) return false;
        elements.erase(place);
        return true;
    }

private:
    /// The standard containers leave themselves as they were when growing fails.
    static bool Try(const auto& change) {
        try {
            change();
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }

    std::vector<Element> elements;
};

}  // namespace orvak
