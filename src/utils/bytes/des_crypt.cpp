#include "utils/bytes/des_crypt.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBitsPerLetter = 6;
constexpr uint32_t kLetterMask = 0x3F;
constexpr size_t kKeyLength = 8;
constexpr int kPasses = 25;

// The tables of FIPS 46, which numbers bits from 1 at the top.
// clang-format off
constexpr uint8_t kKeyChoice1[] = {
    57, 49, 41, 33, 25, 17,  9,  1, 58, 50, 42, 34, 26, 18, 10,  2, 59, 51, 43, 35, 27, 19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,  7, 62, 54, 46, 38, 30, 22, 14,  6, 61, 53, 45, 37, 29, 21, 13,  5, 28, 20, 12,  4};
constexpr uint8_t kKeyChoice2[] = {
    14, 17, 11, 24,  1,  5,  3, 28, 15,  6, 21, 10, 23, 19, 12,  4, 26,  8, 16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::array<uint8_t, 16> kKeyShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::array<uint8_t, 48> kExpansion = {
    32,  1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32,  1};
constexpr uint8_t kRoundPermutation[] = {
    16,  7, 20, 21, 29, 12, 28, 17,  1, 15, 23, 26,  5, 18, 31, 10,
     2,  8, 24, 14, 32, 27,  3,  9, 19, 13, 30,  6, 22, 11,  4, 25};
constexpr uint8_t kFinalPermutation[] = {
    40,  8, 48, 16, 56, 24, 64, 32, 39,  7, 47, 15, 55, 23, 63, 31, 38,  6, 46, 14, 54, 22, 62, 30,
    37,  5, 45, 13, 53, 21, 61, 29, 36,  4, 44, 12, 52, 20, 60, 28, 35,  3, 43, 11, 51, 19, 59, 27,
    34,  2, 42, 10, 50, 18, 58, 26, 33,  1, 41,  9, 49, 17, 57, 25};
/// Each row holds its sixteen entries as hexadecimal digits, from the left.
constexpr uint64_t kSubstitutionBoxes[8][4] = {
    {0xE4D12FB83A6C5907, 0x0F74E2D1A6CB9538, 0x41E8D62BFC973A50, 0xFC8249175B3EA06D},
    {0xF18E6B34972DC05A, 0x3D47F28EC01A69B5, 0x0E7BA4D158C6932F, 0xD8A13F42B67C05E9},
    {0xA09E63F51DC7B428, 0xD709346A285ECBF1, 0xD6498F30B12C5AE7, 0x1AD069874FE3B52C},
    {0x7DE3069A1285BC4F, 0xD8B56F03472C1AE9, 0xA690CB7DF13E5284, 0x3F06A1D8945BC72E},
    {0x2C417AB6853FD0E9, 0xEB2C47D150FA3986, 0x421BAD78F9C5630E, 0xB8C71E2D6F09A453},
    {0xC1AF92680D34E75B, 0xAF427C9561DE0B38, 0x9EF528C3704A1DB6, 0x432C95FABE17608D},
    {0x4B2EF08D3C975A61, 0xD0B7491AE35C2F86, 0x14BDC37EAF680592, 0x6BD814A7950FE23C},
    {0xD2846FB1A93E50C7, 0x1FD8A374C56B0E92, 0x7B419CE206ADF358, 0x21E74A8DFC90356B}};
// clang-format on

using RoundKeys = std::array<uint64_t, kKeyShifts.size()>;
using Expansion = std::array<uint8_t, kExpansion.size()>;

uint64_t PickBits(uint64_t word, int width, std::span<const uint8_t> picks) {
    uint64_t picked = 0;
    for (const uint8_t bit : picks) picked = picked << 1 | (word >> (width - bit) & 1);
    return picked;
}

RoundKeys ScheduleKeys(std::string_view key) {
    constexpr int kHalfWidth = 28;
    constexpr uint64_t kHalfMask = (1 << kHalfWidth) - 1;

    uint64_t keyBits = 0;
    for (size_t i = 0; i < kKeyLength; ++i) keyBits = keyBits << 8 | static_cast<uint8_t>(CharAt(key, i) << 1);
    const uint64_t chosen = PickBits(keyBits, 64, kKeyChoice1);
    uint64_t halves[] = {chosen >> kHalfWidth, chosen & kHalfMask};

    RoundKeys keys;
    for (size_t round = 0; round < keys.size(); ++round) {
        const int shift = kKeyShifts[round];
        for (uint64_t& half : halves) half = (half << shift | half >> (kHalfWidth - shift)) & kHalfMask;
        keys[round] = PickBits(halves[0] << kHalfWidth | halves[1], 2 * kHalfWidth, kKeyChoice2);
    }
    return keys;
}

/// A letter's place in the alphabet. Any other character gives some six bits by the same arithmetic.
uint32_t SaltValue(char c) {
    if (c >= 'a') return static_cast<uint32_t>(c - 'a' + 38) & kLetterMask;
    if (c >= 'A') return static_cast<uint32_t>(c - 'A' + 12) & kLetterMask;
    return static_cast<uint32_t>(c - '.') & kLetterMask;
}

Expansion SaltedExpansion(std::string_view salt) {
    const uint32_t saltBits = SaltValue(salt[0]) | SaltValue(salt[1]) << kBitsPerLetter;
    Expansion expansion = kExpansion;
    for (size_t bit = 0; bit < 2 * kBitsPerLetter; ++bit) {
        if (saltBits >> bit & 1) std::swap(expansion[bit], expansion[bit + expansion.size() / 2]);
    }
    return expansion;
}

uint32_t MixHalf(uint32_t half, uint64_t roundKey, const Expansion& expansion) {
    const uint64_t keyed = PickBits(half, 32, expansion) ^ roundKey;
    int bitsLeft = expansion.size();
    uint64_t substituted = 0;
    for (const auto& box : kSubstitutionBoxes) {
        bitsLeft -= kBitsPerLetter;
        const uint64_t input = keyed >> bitsLeft & kLetterMask;
        const uint64_t row = (input >> 4 & 2) | (input & 1);
        const uint64_t column = input >> 1 & 0xF;
        substituted = substituted << 4 | box[row] << 4 * column >> 60;
    }
    return static_cast<uint32_t>(PickBits(substituted, 32, kRoundPermutation));
}

/// Between passes the final and the initial permutation cancel, and the first block is zero, so only the last is done.
uint64_t EncipherZeros(const RoundKeys& keys, const Expansion& expansion) {
    uint32_t left = 0;
    uint32_t right = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (const uint64_t key : keys) left = std::exchange(right, left ^ MixHalf(right, key, expansion));
        std::swap(left, right);
    }
    return PickBits(uint64_t{left} << 32 | right, 64, kFinalPermutation);
}

}  // namespace

std::string DesCrypt(std::string_view key, std::string_view salt) {
    std::string hash(salt);
    hash.resize(2, kAlphabet.front());
    uint64_t block = EncipherZeros(ScheduleKeys(ConsumeUntil(key, {"\0", 1})), SaltedExpansion(hash));
    for (int written = 0; written < 64; written += kBitsPerLetter, block <<= kBitsPerLetter) {
        hash += kAlphabet[block >> (64 - kBitsPerLetter)];
    }
    return hash;
}

}  // namespace orvak
