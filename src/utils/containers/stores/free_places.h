#pragma once

#include <cstddef>
#include <functional>
#include <queue>
#include <vector>

namespace orvak {

/// The lowest free place of a table whose places are taken and emptied, found without a look through the table, so
/// that taking one costs the same however full the table is. The table names each place as it empties; a place named
/// is checked when it is found, so that one taken again since, or named twice, is passed over.
class FreePlaces {
public:
    void Emptied(size_t place) { places.push(place); }
    void Clear() { places = {}; }

    /// The lowest place below `size` for which `isFree` holds, or `size` when there is none.
    template <typename IsFree>
    size_t Lowest(size_t size, IsFree isFree) {
        while (!places.empty() && (places.top() >= size || !isFree(places.top()))) places.pop();
        return places.empty() ? size : places.top();
    }

private:
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> places;
};

}  // namespace orvak
