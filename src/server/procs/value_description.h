#pragma once

#include <string>

#include "world_format/values/value.h"

namespace orvak::server {

struct DescriptionOptions {
    bool isFull = false;  ///< A long text is not cut.
    bool parenthesisesPointer = false;
};

/// Appends how messages name a value: its text, quoted if it is one, and its type. `ShortValueText` is the usual form.
void AppendValueText(std::string& text, Value value, DescriptionOptions options = {});

}  // namespace orvak::server
