#include "utils/containers/hash_table.h"

#include <xxhash.h>

namespace orvak {

uint32_t QXHash_Hash(std::string_view text) {
    constexpr uint32_t kSeed = 0xFFFFFFFF;
    return XXH32(text.data(), text.size(), kSeed);
}

uint32_t QXHash_Hash(const char* text) {
    return QXHash_Hash(text ? std::string_view(text) : std::string_view());
}

}  // namespace orvak
