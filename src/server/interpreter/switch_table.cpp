/*
 * Turns the code words of a switch into a lookup from value to jump. The constructor numbers the
 * cases, and SetDistances must then give each number its distance before Distance is asked. Up to
 * eight distinct constants move into a short list; more stay in the hash map, which, like ranges,
 * is searched through FindAmongAll.
 */
#include "server/interpreter/switch_table.h"

#include "server/interpreter/decoding/code_cursor.h"

namespace orvak::server {

SwitchTable::SwitchTable(std::span<const CodeWord> words, bool nullIsZero) : nullIsZero(nullIsZero) {
    CodeCursor cursor(words);
    const bool hasRanges = static_cast<Opcode>(cursor.Word()) == Opcode::kSwitchRanges;
    // The running number ends as the default's: with two ranges and three constants, the ranges
    // are 0 and 1, the constants 2 to 4 and the default 5.
    for (uint32_t left = hasRanges ? cursor.Word() : 0; left > 0; --left, ++defaultCase) {
        const float low = ValueToFloat(cursor.Constant());
        ranges.push_back({low, ValueToFloat(cursor.Constant())});
        cursor.SkipTarget();
    }
    for (uint32_t left = cursor.Word(); left > 0; --left, ++defaultCase) {
        // A repeated constant keeps its first case but still uses up a number, so later cases stay
        // in step with the code.
        constants.try_emplace(Key(cursor.Constant()), defaultCase);
        cursor.SkipTarget();
    }
    if (constants.size() > kMostListedConstants) return;
    for (const auto& [value, index] : constants) listed.push_back({value, index});
    constants.clear();
    onlyListed = ranges.empty();
}

void SwitchTable::SetDistances(std::span<const int32_t> byCase) {
    // Needs one entry for each case, the default's last.
    distances.assign(byCase.begin(), byCase.end());
    for (Constant& constant : listed) constant.distance = distances[constant.index];
    defaultDistance = distances[defaultCase];
}

uint32_t SwitchTable::FindAmongAll(Value value) const {
    for (uint32_t index = 0; value.IsNumber() && index < ranges.size(); ++index) {
        if (ranges[index].low <= value.AsNumber() && value.AsNumber() <= ranges[index].high) return index;
    }
    const Value key = Key(value);
    for (const Constant& constant : listed) {
        if (constant.value == key) return constant.index;
    }
    const auto found = constants.find(key);
    return found == constants.end() ? defaultCase : found->second;
}

}  // namespace orvak::server
