#include "net/keys/key_coding.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>

#include "net/keys/shared_secrets.h"
#include "platform/clocks.h"

namespace orvak {
namespace {

constexpr size_t kBytesPerLine = 45;
constexpr int kLongestLine = 64;  // which, like 0, ends the text
constexpr size_t kGroupBytes = 3;
constexpr int kCharacterBits = 6;
constexpr uint32_t kCharacterMask = (1 << kCharacterBits) - 1;

constexpr int ShiftOfCharacter(size_t index) {
    return (3 - kKeyCharacterOrder[index]) * kCharacterBits;
}

void EncodeGroup(ByteView bytes, std::string& text) {
    uint32_t bits = 0;
    for (size_t index = 0; index < kGroupBytes; ++index) bits = bits << 8 | (index < bytes.size() ? bytes[index] : 0);
    for (size_t index = 0; index < kKeyCharacterOrder.size(); ++index) {
        text += static_cast<char>(kKeyCharacterOffset + (bits >> ShiftOfCharacter(index) & kCharacterMask));
    }
}

void DecodeGroup(ByteReader& reader, size_t wanted, std::vector<uint8_t>& bytes) {
    uint32_t bits = 0;
    for (size_t index = 0; index < kKeyCharacterOrder.size(); ++index) {
        bits |= (static_cast<uint32_t>(reader.ReadU8() - kKeyCharacterOffset) & kCharacterMask)
                << ShiftOfCharacter(index);
    }
    for (size_t index = 0; index < std::min(wanted, kGroupBytes); ++index) {
        bytes.push_back(static_cast<uint8_t>(bits >> (16 - 8 * index)));
    }
}

}  // namespace

void KeyScramble(std::span<uint8_t> bytes, ByteView key) {
    uint8_t sum = 0;
    for (size_t step = 0; step < bytes.size() && !key.empty(); ++step) {
        uint8_t& byte = bytes[bytes.size() - 1 - step];
        sum += byte;
        byte = static_cast<uint8_t>(sum + key[step % key.size()]);
    }
}

void KeyUnscramble(std::span<uint8_t> bytes, ByteView key) {
    uint8_t sum = 0;
    for (size_t step = 0; step < bytes.size() && !key.empty(); ++step) {
        uint8_t& byte = bytes[bytes.size() - 1 - step];
        byte = static_cast<uint8_t>(byte - sum - key[step % key.size()]);
        sum += byte;
    }
}

uint8_t XorCheck(ByteView bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), uint8_t{0}, std::bit_xor<uint8_t>());
}

uint8_t SumCheck(ByteView bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), uint8_t{0}, std::plus<uint8_t>());
}

void AppendCheckBytes(ByteWriter& writer) {
    writer.WriteU8(XorCheck(writer.Bytes()));
    writer.WriteU8(SumCheck(writer.Bytes()));
}

bool EndsWithCheckBytes(ByteView bytes) {
    const size_t size = bytes.size();
    return size >= kCheckByteCount && bytes[size - 2] == XorCheck(bytes.first(size - 2)) &&
           bytes.back() == SumCheck(bytes.first(size - 1));
}

std::string EncodeKeyText(ByteView bytes) {
    std::string text;
    while (true) {
        const ByteView line = bytes.first(std::min(bytes.size(), kBytesPerLine));
        text += static_cast<char>(kKeyLineLengthBase - line.size());
        for (size_t at = 0; at < line.size(); at += kGroupBytes) EncodeGroup(line.subspan(at), text);
        text += '\n';
        if (line.empty()) return text;
        bytes = bytes.subspan(line.size());
    }
}

std::optional<std::vector<uint8_t>> DecodeKeyText(std::string_view text) {
    ByteReader reader(text.substr(0, text.find('\0')));
    std::vector<uint8_t> bytes;
    while (!reader.AtEnd()) {
        const auto length = static_cast<uint8_t>(kKeyLineLengthBase - reader.ReadU8());
        if (length == 0 || length == kLongestLine) break;
        if (length > kLongestLine) return std::nullopt;
        for (size_t done = 0; done < length; done += kGroupBytes) DecodeGroup(reader, length - done, bytes);
        if (reader.ReadU8() != '\n') return std::nullopt;
    }
    return bytes;
}

uint32_t CurrentDayNumber() {
    return static_cast<uint32_t>(std::chrono::floor<std::chrono::days>(platform::WallNow()).count());
}

std::vector<uint8_t> EncodeKeyMessage(const KeyMessage& message, std::string_view key) {
    const std::string_view text = std::string_view(message.text).substr(0, UINT8_MAX - 1);
    ByteWriter writer;
    writer.WriteU8(0);  // in the clear, and of no weight in the checks
    writer.WriteU8(static_cast<uint8_t>(text.size() + 1));
    writer.WriteCString(text);
    writer.WriteU16(message.issueStamp);
    writer.WriteU16(message.expiryStamp);
    AppendCheckBytes(writer);

    std::vector<uint8_t> bytes = writer.Take();
    KeyScramble(std::span(bytes).subspan(1), AsBytes(key));
    KeyScramble(std::span(bytes).subspan(1), AsBytes(KeyMessageKey()));
    return bytes;
}

std::optional<KeyMessage> DecodeKeyMessage(ByteView bytes, std::string_view key) {
    if (bytes.empty() || bytes.front() != 0) return std::nullopt;
    std::vector<uint8_t> block(bytes.begin() + 1, bytes.end());
    KeyUnscramble(block, AsBytes(KeyMessageKey()));
    KeyUnscramble(block, AsBytes(key));

    ByteReader reader(block);
    const std::string_view text = reader.ReadText(reader.ReadU8());
    KeyMessage message{std::string(text.substr(0, text.find('\0'))), reader.ReadU16(), reader.ReadU16()};
    const bool isWhole = reader.Remaining() == kCheckByteCount && EndsWithCheckBytes(block);
    return isWhole ? std::optional(std::move(message)) : std::nullopt;
}

}  // namespace orvak
