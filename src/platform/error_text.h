#pragma once

#include <string>

/// The last failure on the calling thread.
namespace orvak::platform {

/// The system's words for it; empty when there was none.
std::string ErrorText();

/// Whether it was only that a file does not exist.
bool FailedAsMissing();

/// Records a failure that comes with a text rather than an error number.
void SetErrorText(std::string text);

}  // namespace orvak::platform
