#include "utils/bytes/digests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "utils/bytes/byte_order.h"
#include "utils/bytes/file_pieces.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {
namespace {

constexpr size_t kBlockSize = DigestInput::kBlockSize;
constexpr size_t kWordsPerBlock = kBlockSize / sizeof(uint32_t);

template <typename Words>
using Compress = void (*)(Words& words, const uint8_t* block);

/// Cuts the input into blocks, and folds each full one into the digest's words.
template <typename Words>
void Feed(DigestInput& input, Words& words, Compress<Words> compress, ByteView bytes) {
    while (!bytes.empty()) {
        const size_t filled = input.totalBytes % kBlockSize;
        const size_t count = std::min(bytes.size(), kBlockSize - filled);
        std::memcpy(input.block.data() + filled, bytes.data(), count);
        if (filled + count == kBlockSize) compress(words, input.block.data());
        input.totalBytes += count;
        bytes = bytes.subspan(count);
    }
}

/// Ends the input with one set bit, zeros, and its length in bits as the last eight bytes of a block.
template <typename Words>
void Pad(DigestInput& input, Words& words, Compress<Words> compress, void (*storeLength)(uint8_t*, uint64_t)) {
    std::array<uint8_t, sizeof(uint64_t)> length;
    storeLength(length.data(), input.totalBytes * 8);
    static constexpr std::array<uint8_t, kBlockSize> kPadding = {0x80};
    const size_t paddingSize = kBlockSize - (input.totalBytes + length.size()) % kBlockSize;
    Feed(input, words, compress, ByteView(kPadding).first(paddingSize));
    Feed(input, words, compress, length);
}

/// RFC 1321.
class Md5 {
public:
    void Update(ByteView bytes) { Feed(input, words, CompressBlock, bytes); }

    std::string FinishAsText() {
        Pad(input, words, CompressBlock, StoreLittle<uint64_t>);
        std::array<uint8_t, sizeof(Words)> digest;
        for (size_t i = 0; i < words.size(); ++i) StoreLittle(&digest[i * sizeof(uint32_t)], words[i]);
        return StringEditor().AddHex(digest).DetachStr();
    }

private:
    using Words = std::array<uint32_t, 4>;
    static constexpr size_t kSteps = 64;

    static std::array<uint32_t, kSteps> MakeSineTable() {
        std::array<uint32_t, kSteps> table;
        for (size_t i = 0; i < kSteps; ++i) table[i] = static_cast<uint32_t>(std::fabs(std::sin(i + 1.0)) * 0x1p32);
        return table;
    }

    static void CompressBlock(Words& words, const uint8_t* block) {
        static const std::array<uint32_t, kSteps> sines = MakeSineTable();
        static constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

        auto [a, b, c, d] = words;
#pragma GCC unroll 64
        for (size_t step = 0; step < kSteps; ++step) {
            const size_t round = step / kWordsPerBlock;
            const uint32_t mixes[] = {(b & c) | (~b & d), (d & b) | (~d & c), b ^ c ^ d, c ^ (b | ~d)};
            const size_t picks[] = {step, 5 * step + 1, 3 * step + 5, 7 * step};
            const auto word = LoadLittle<uint32_t>(block + picks[round] % kWordsPerBlock * sizeof(uint32_t));
            const uint32_t next = b + std::rotl(a + mixes[round] + sines[step] + word, kRotations[round][step % 4]);
            a = std::exchange(d, std::exchange(c, std::exchange(b, next)));
        }
        words = {words[0] + a, words[1] + b, words[2] + c, words[3] + d};
    }

    Words words = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    DigestInput input;
};

/// FIPS 180-1.
void CompressSha1Block(std::array<uint32_t, 5>& words, const uint8_t* block) {
    constexpr size_t kSteps = 80;
    constexpr size_t kStepsPerRound = 20;
    static constexpr uint32_t kRoundConstants[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

    std::array<uint32_t, kSteps> schedule;
    for (size_t i = 0; i < kWordsPerBlock; ++i) schedule[i] = LoadBig<uint32_t>(block + i * sizeof(uint32_t));
    for (size_t i = kWordsPerBlock; i < kSteps; ++i) {
        schedule[i] = std::rotl(schedule[i - 3] ^ schedule[i - 8] ^ schedule[i - 14] ^ schedule[i - 16], 1);
    }

    auto [a, b, c, d, e] = words;
#pragma GCC unroll 80
    for (size_t step = 0; step < kSteps; ++step) {
        const size_t round = step / kStepsPerRound;
        const uint32_t mixes[] = {(b & c) | (~b & d), b ^ c ^ d, (b & c) | (b & d) | (c & d), b ^ c ^ d};
        const uint32_t next = std::rotl(a, 5) + mixes[round] + e + kRoundConstants[round] + schedule[step];
        e = std::exchange(d, c);
        c = std::rotl(b, 30);
        b = std::exchange(a, next);
    }
    words = {words[0] + a, words[1] + b, words[2] + c, words[3] + d, words[4] + e};
}

}  // namespace

std::string md5sum(ByteView bytes) {
    Md5 digest;
    digest.Update(bytes);
    return digest.FinishAsText();
}

std::string md5file(FILE* file) {
    if (!file) return {};
    Md5 digest;
    ForEachFilePiece(file, [&digest](ByteView piece) { digest.Update(piece); });
    return digest.FinishAsText();
}

void Sha1Init(Sha1Context& context) {
    context = {.words = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}};
}

void Sha1Update(Sha1Context& context, ByteView bytes) {
    Feed(context.input, context.words, CompressSha1Block, bytes);
}

Sha1Digest Sha1Final(Sha1Context& context) {
    Pad(context.input, context.words, CompressSha1Block, StoreBig<uint64_t>);
    Sha1Digest digest;
    for (size_t i = 0; i < context.words.size(); ++i) StoreBig(&digest[i * sizeof(uint32_t)], context.words[i]);
    return digest;
}

void Sha1Clear(Sha1Context& context) {
    explicit_bzero(&context, sizeof context);
}

Sha1Digest Sha1(ByteView bytes) {
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, bytes);
    return Sha1Final(context);
}

Sha1Digest HmacSha1(ByteView key, ByteView message) {
    constexpr uint8_t kInnerPad = 0x36;
    constexpr uint8_t kOuterPad = 0x5C;
    // A key longer than a block is replaced by its digest.
    std::array<uint8_t, DigestInput::kBlockSize> block{};
    if (key.size() > block.size()) {
        const Sha1Digest shortened = Sha1(key);
        std::copy(shortened.begin(), shortened.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    const auto padded = [&](uint8_t pad) {
        std::array<uint8_t, DigestInput::kBlockSize> result{};
        for (size_t i = 0; i < block.size(); ++i) result[i] = block[i] ^ pad;
        return result;
    };
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, padded(kInnerPad));
    Sha1Update(context, message);
    const Sha1Digest inner = Sha1Final(context);
    Sha1Init(context);
    Sha1Update(context, padded(kOuterPad));
    Sha1Update(context, inner);
    const Sha1Digest outer = Sha1Final(context);
    Sha1Clear(context);
    explicit_bzero(block.data(), block.size());
    return outer;
}

}  // namespace orvak
