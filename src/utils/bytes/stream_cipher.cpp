#include "utils/bytes/stream_cipher.h"

#include <algorithm>

#include "platform/files/file_faults.h"
#include "utils/bytes/file_pieces.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

/// Makes every bit of the result depend on every bit of the word.
uint32_t Mix(uint32_t word) {
    word = (word + kCipherMixConstants[0]) + (word << 12);
    word = (word ^ kCipherMixConstants[1]) ^ (word >> 19);
    word = (word + kCipherMixConstants[2]) + (word << 5);
    word = (word ^ kCipherMixConstants[3]) ^ (word >> 9);
    word = (word + kCipherMixConstants[4]) + (word << 3);
    return (word ^ kCipherMixConstants[5]) ^ (word >> 16);
}

/// A stream must be positioned between a read and a write, in either order.
bool Overwrite(FILE* file, ByteView justRead) {
    return std::fseek(file, -static_cast<long>(justRead.size()), SEEK_CUR) == 0 && WriteBytes(file, justRead) &&
           std::fseek(file, 0, SEEK_CUR) == 0;
}

}  // namespace

void StreamCipher::Encrypt(std::span<uint8_t> bytes) {
    uint32_t running = state;
    for (uint8_t& byte : bytes) {
        const uint8_t plain = byte;
        byte ^= static_cast<uint8_t>(running);
        running = Mix(running + plain);
    }
    state = running;
}

void StreamCipher::Decrypt(std::span<uint8_t> bytes) {
    uint32_t running = state;
    for (uint8_t& byte : bytes) {
        byte ^= static_cast<uint8_t>(running);
        running = Mix(running + byte);
    }
    state = running;
}

bool StreamCipher::TransformFile(FILE* input, FILE* output, uint32_t length, Direction direction) {
    Reset();
    uint8_t buffer[kFilePieceSize];
    for (size_t remaining = length; remaining > 0;) {
        // What a short read gives is passed on too; the read after it says whether there is more.
        const size_t count = platform::ReadFromStream(input, buffer, std::min(remaining, sizeof buffer));
        if (count == 0) return false;
        const std::span<uint8_t> piece(buffer, count);
        if (direction == Direction::kEncrypt) {
            Encrypt(piece);
        } else {
            Decrypt(piece);
        }
        if (!(input == output ? Overwrite(output, piece) : WriteBytes(output, piece))) return false;
        remaining -= piece.size();
    }
    return true;
}

}  // namespace orvak
