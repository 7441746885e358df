#include "platform/error_text.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace orvak::platform {
namespace {

/// Stands in `errno` for a failure that has only a text, so that any later failure of a system call replaces it.
constexpr int kTextOnlyError = -1;

thread_local std::string recordedText;

}  // namespace

std::string ErrorText() {
    if (errno == 0) return {};
    return errno == kTextOnlyError ? recordedText : std::generic_category().message(errno);
}

bool FailedAsMissing() {
    return errno == ENOENT || errno == ENOTDIR;
}

void SetErrorText(std::string text) {
    recordedText = std::move(text);
    errno = kTextOnlyError;
}

}  // namespace orvak::platform
