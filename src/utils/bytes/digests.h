#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "utils/bytes/byte_reader.h"

namespace orvak {

/// MD5, as 32 lower-case hexadecimal digits.
std::string md5sum(ByteView bytes);
inline std::string md5(std::string_view text) {
    return md5sum(AsBytes(text));
}
/// A null text or file gives "".
inline std::string md5(const char* text) {
    return text ? md5(std::string_view(text)) : std::string();
}
/// From the file's present position to its end.
std::string md5file(FILE* file);

/// The input of a digest that has yet to fill a block, and the count of all its input.
struct DigestInput {
    static constexpr size_t kBlockSize = 64;

    std::array<uint8_t, kBlockSize> block{};
    uint64_t totalBytes = 0;
};

struct Sha1Context {
    std::array<uint32_t, 5> words{};
    DigestInput input;
};

using Sha1Digest = std::array<uint8_t, 20>;

void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, ByteView bytes);
/// The context needs `Sha1Init` before it is used again.
Sha1Digest Sha1Final(Sha1Context& context);
/// Wipes a context that has seen a secret.
void Sha1Clear(Sha1Context& context);

/// All three steps at once.
Sha1Digest Sha1(ByteView bytes);

/// The keyed digest of a message, which only a holder of the key can make: SHA-1 in the standard construction.
Sha1Digest HmacSha1(ByteView key, ByteView message);

}  // namespace orvak
