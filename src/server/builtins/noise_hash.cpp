/*
 * Packs the data words of the arguments, or of the items of a sole list, into one array and hashes
 * its bytes into a repeatable fraction.
 */
#include "server/builtins/noise_hash.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"

namespace orvak::server {
namespace {

constexpr uint32_t kSeed = UINT32_MAX;

/// The tags play no part.
uint32_t HashWords(std::span<const Value> values) {
    std::vector<uint32_t> words(values.size());
    std::ranges::transform(values, words.begin(), &Value::datum);
    return XXH32(words.data(), words.size() * sizeof(uint32_t), kSeed);
}

}  // namespace

float NoiseHash(std::span<const Value> args) {
    if (!args.empty() && args[0].IsString()) args = args.subspan(1);
    if (args.size() == 1 && args[0].Is(ValueTag::kList)) {
        const ListRecord* list = GetList(args[0]);
        if (!list) RuntimeError("bad list");
        args = list ? list->Items() : args;
    }
    if (args.empty()) RuntimeError("empty noise_hash");
    // Dropping 8 bits leaves 24, which a float holds exactly: the largest hash gives 16777215 /
    // 16777216 and can't round up to 1.
    return static_cast<float>(HashWords(args) >> 8) * 0x1p-24f;
}

}  // namespace orvak::server
