/*
 * Reads dice notation into a Dice and rolls it. ParseDice consumes its text from the front, piece
 * by piece, and RollDice bounds the number of random draws however large the count is.
 */
#include "server/builtins/dice.h"

#include <algorithm>

#include "server/builtins/script_random.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr int32_t kMostRolledDice = 500;
constexpr int32_t kFewestRolledOfMany = 250;

/// 0 when no digit follows.
int32_t TakeNumber(std::string_view& text) {
    int64_t number = 0;
    for (; !text.empty() && IsAsciiDigit(text.front()); text.remove_prefix(1)) {
        // Capping after each digit keeps the next multiplication by ten well within 64 bits,
        // however long the text is.
        number = std::min<int64_t>(number * 10 + (text.front() - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(number);
}

double Chance() {
    return UsesMersenneTwister() ? ScriptRandom().RandFloat() : RandFrac();
}

}  // namespace

Dice ParseDice(Value value) {
    if (!value.IsString()) return {.sides = FloatToInt32Clamped(ValueToFloat(value))};
    std::string_view text = StringText(value.datum);
    Dice dice{.sides = TakeNumber(text)};
    if (ConsumePrefix(text, "d")) {
        // The first number was read as sides; the "d" shows that it was the count. "2d6+3" gives
        // count 2, sides 6, bonus 3, while "6" stays one die.
        dice = {.count = dice.sides, .sides = TakeNumber(text)};
        if (ConsumePrefix(text, "+")) {
            dice.bonus = TakeNumber(text);
        } else if (ConsumePrefix(text, "-")) {
            dice.bonus = -TakeNumber(text);
        }
    }
    if (!text.empty()) RuntimeError("Invalid dice value.");
    return dice;
}

float RollDice(Dice dice) {
    const int32_t rolled =
        dice.count > kMostRolledDice ? dice.count % kFewestRolledOfMany + kFewestRolledOfMany : dice.count;
    // For 600d6, 600 % 250 + 250 = 350 dice are rolled and the other 250 add (250 * 7 + 1) / 2 =
    // 875. With none left over this is 1 / 2 = 0.
    int64_t sum = (int64_t{dice.count - rolled} * (int64_t{dice.sides} + 1) + 1) / 2;
    for (int32_t die = 0; die < rolled; ++die) sum += 1 + static_cast<int64_t>(Chance() * dice.sides);
    return static_cast<float>(sum) + static_cast<float>(dice.bonus);
}

}  // namespace orvak::server
