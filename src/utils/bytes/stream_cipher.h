#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace orvak {

/// Hides cached resources from a casual look; with its 32-bit key it is no protection for a secret.
///
/// The state follows the plain bytes, so data may be cut into pieces anywhere, and each direction undoes the other.
class StreamCipher {
public:
    enum class Direction : bool { kDecrypt, kEncrypt };

    explicit StreamCipher(uint32_t key = 0) : key(key), state(key) {}

    void SetKey(uint32_t newKey) { key = state = newKey; }
    /// Starts a new run of data.
    void Reset() { state = key; }

    /// In place, carrying the state on.
    void Encrypt(std::span<uint8_t> bytes);
    void Decrypt(std::span<uint8_t> bytes);

    /// Resets, then passes `length` bytes from one file's position to the other's. When both are the same file the
    /// bytes are changed in place. False when a read or a write falls short.
    [[nodiscard]] bool TransformFile(FILE* input, FILE* output, uint32_t length, Direction direction);
    [[nodiscard]] bool EncryptFile(FILE* input, FILE* output, uint32_t length) {
        return TransformFile(input, output, length, Direction::kEncrypt);
    }
    [[nodiscard]] bool DecryptFile(FILE* input, FILE* output, uint32_t length) {
        return TransformFile(input, output, length, Direction::kDecrypt);
    }

private:
    uint32_t key;
    uint32_t state;
};

}  // namespace orvak
