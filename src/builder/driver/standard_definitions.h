#pragma once

#include <string_view>

namespace orvak::builder {

/// The QX source that is compiled ahead of every project: the language's named constants and its library types.
std::string_view StandardDefinitions();

}  // namespace orvak::builder
