#pragma once

#include <span>

#include "world_format/code/opcodes.h"
#include "world_format/values/value_words.h"

namespace orvak::server {

/// Reads the words of an instruction that has been verified, so it checks nothing.
class CodeCursor {
public:
    explicit CodeCursor(std::span<const CodeWord> words) : words(words) {}

    CodeWord Peek() const { return words.front(); }

    CodeWord Word() {
        const CodeWord word = Peek();
        words = words.subspan(1);
        return word;
    }

    Value Constant() { return TakeEncodedValue(words).value_or(kNullValue); }
    void SkipTarget() { Word(); }

private:
    std::span<const CodeWord> words;
};

}  // namespace orvak::server
