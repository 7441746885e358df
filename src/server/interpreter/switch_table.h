#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// The cases of one `switch`. They are numbered in the order of the code: ranges, constants, and last the default.
class SwitchTable {
public:
    /// `words` are a whole, verified Switch or SwitchRanges instruction.
    SwitchTable(std::span<const CodeWord> words, bool nullIsZero);

    /// The number of the first case that matches.
    uint32_t Find(Value value) const {
        if (!onlyListed) [[unlikely]]
            return FindAmongAll(value);
        const Value key = Key(value);
        for (const Constant& constant : listed) {
            if (constant.value == key) return constant.index;
        }
        return defaultCase;
    }

private:
    struct Range {
        float low;
        float high;
    };

    struct Constant {
        Value value;
        uint32_t index;
    };

    /// Up to this many constants are looked through in order, which is quicker than hashing them.
    static constexpr size_t kMostListedConstants = 8;

    Value Key(Value value) const { return nullIsZero && value.IsNull() ? MakeNumberValue(0) : value; }

    uint32_t FindAmongAll(Value value) const;

    bool nullIsZero;
    std::vector<Range> ranges;
    std::vector<Constant> listed;  ///< Each value once, with its first case; empty when `constants` holds them.
    std::unordered_map<Value, uint32_t, ValueHash> constants;
    uint32_t defaultCase = 0;
    bool onlyListed = false;  ///< There are no ranges, and the constants are listed.
};

}  // namespace orvak::server
