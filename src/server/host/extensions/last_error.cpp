/*
 * Keeps the latest error text and a running count for each thread, so comparing counts around a
 * call shows whether it failed.
 */
#include "server/host/extensions/last_error.h"

#include <string>

namespace orvak::server {
namespace {

struct LastError {
    std::string text;
    uint64_t count = 0;
};

thread_local LastError lastError;

}  // namespace

void SetExtensionError(std::string_view message) {
    lastError.text = message;
    ++lastError.count;
}

const char* ExtensionError() {
    return lastError.count > 0 ? lastError.text.c_str() : nullptr;
}

uint64_t ExtensionErrorCount() {
    return lastError.count;
}

}  // namespace orvak::server
