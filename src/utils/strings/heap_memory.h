#pragma once

#include <cstddef>
#include <string>

namespace orvak {

/// The memory that a string holds apart from itself: none while its text fits inside it.
inline size_t HeapMemory(const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

}  // namespace orvak
