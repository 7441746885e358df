#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "utils/containers/small_array.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

/// A short list of texts.
class SmallTextArray : public SmallArray<std::string> {
public:
    bool ContainsText(std::string_view text) const { return std::find(begin(), end(), text) != end(); }
    /// Removes the first that is equal.
    void RemoveText(std::string_view text) { RemoveAt(static_cast<size_t>(std::find(begin(), end(), text) - begin())); }
    /// Adds the text unless it is there in any letter case.
    void AddTextUnique(std::string_view text) {
        if (FindLast([text](const std::string& known) { return EqualsNoCase(known, text); }) < 0)
            Push(std::string(text));
    }
};

}  // namespace orvak
