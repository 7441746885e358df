#include "server/model/memory/string_buffer.h"

#include <algorithm>
#include <cstring>

#include "utils/strings/unicode/encodings.h"

namespace orvak::server {

void StringBuffer::Reserve(size_t total) {
    if (total < capacity) return;
    bytes = BlockPool::Resize(bytes, capacity, total + 1, length);
    capacity = total + 1;
}

void StringBuffer::Append(std::string_view more) {
    if (more.empty()) return;
    // Doubling keeps a text that grows a piece at a time from being moved for each piece.
    if (length + more.size() >= capacity) Reserve(std::max(length + more.size(), 2 * capacity));
    std::memcpy(bytes + length, more.data(), more.size());
    length += more.size();
}

void StringBuffer::ConvertFromAnsi(TextCodes codes) {
    const size_t converted = Ansi2Utf8Length(View(), codes);
    // Only a byte beyond ASCII, which becomes two or three, changes.
    if (converted == length) return;
    Reserve(converted);
    Ansi2Utf8InPlace(bytes, length, converted, codes);
    length = converted;
}

char* StringBuffer::Release() {
    // A block beyond the pooled sizes is shrunk where it lies, so a long text is not moved for this.
    char* exact = capacity == length + 1 ? bytes : BlockPool::Resize(bytes, capacity, length + 1, length);
    exact[length] = '\0';
    bytes = nullptr;
    length = capacity = 0;
    return exact;
}

}  // namespace orvak::server
