// The encoders of `StringEditor` that show bytes as text: hexadecimal and Base64.

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "utils/containers/byte_view.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kBase64Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64Padding = '=';
constexpr size_t kLettersPerGroup = 4;
constexpr size_t kBytesPerGroup = 3;
constexpr int kBitsPerLetter = 6;

/// Up to three bytes, the first in the highest of 24 bits.
struct Base64Group {
    uint32_t bits = 0;
    size_t byteCount = 0;
};

std::optional<Base64Group> ConsumeGroup(std::string_view& text) {
    if (text.size() < kLettersPerGroup) return std::nullopt;
    const std::string_view group = text.substr(0, kLettersPerGroup);
    text.remove_prefix(kLettersPerGroup);

    const std::string_view letters = group.substr(0, group.find_last_not_of(kBase64Padding) + 1);
    if (letters.size() < 2) return std::nullopt;
    uint32_t bits = 0;
    for (const char letter : letters) {
        const size_t value = kBase64Letters.find(letter);
        if (value == std::string_view::npos) return std::nullopt;
        bits = bits << kBitsPerLetter | static_cast<uint32_t>(value);
    }
    return Base64Group{bits << kBitsPerLetter * (kLettersPerGroup - letters.size()), letters.size() - 1};
}

}  // namespace

StringEditor& StringEditor::Add2x(uint8_t number) {
    return Add(HexDigit(number >> 4)).Add(HexDigit(number));
}

StringEditor& StringEditor::Add4x(uint16_t number) {
    return Add2x(static_cast<uint8_t>(number >> 8)).Add2x(static_cast<uint8_t>(number));
}

StringEditor& StringEditor::AddHex(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) Add2x(byte);
    return *this;
}

StringEditor& StringEditor::AddU8cToHex(uint64_t number) {
    char digits[2 * sizeof number];
    return Add(std::string_view(digits, std::to_chars(digits, std::end(digits), number, 16).ptr));
}

StringEditor& StringEditor::AddRef(uint32_t number) {
    return Add("[0x").AddU4cToHex(number).Add(']');
}

StringEditor& StringEditor::AddBase64(uint8_t value) {
    return Add(value < kBase64Letters.size() ? kBase64Letters[value] : ' ');
}

StringEditor& StringEditor::AddBase64(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const size_t count = std::min(bytes.size(), kBytesPerGroup);
        uint32_t bits = 0;
        for (size_t i = 0; i < kBytesPerGroup; ++i) bits = bits << 8 | (i < count ? bytes[i] : 0u);
        for (size_t i = 0; i < kLettersPerGroup; ++i) {
            const uint32_t value = (bits >> kBitsPerLetter * (kLettersPerGroup - 1 - i)) % kBase64Letters.size();
            Add(i <= count ? kBase64Letters[value] : kBase64Padding);
        }
        bytes = bytes.subspan(count);
    }
    return *this;
}

bool StringEditor::DecodeBase64(std::string_view encoded, std::span<uint8_t> out, size_t& count) {
    count = 0;
    while (!encoded.empty()) {
        encoded = TrimLeadingSpace(encoded);
        const std::optional<Base64Group> group = ConsumeGroup(encoded);
        if (!group || group->byteCount > out.size() - count) return false;
        for (size_t i = 0; i < group->byteCount; ++i) {
            out[count++] = static_cast<uint8_t>(group->bits >> 8 * (kBytesPerGroup - 1 - i));
        }
        if (group->byteCount < kBytesPerGroup) break;
    }
    return true;
}

bool StringEditor::DecodeBase64(std::string_view encoded) {
    std::vector<uint8_t> bytes(encoded.size() / kLettersPerGroup * kBytesPerGroup);
    size_t count = 0;
    if (!DecodeBase64(encoded, bytes, count) || !IncBufLen(count)) return false;
    Add(AsText(ByteView(bytes).first(count)));
    return true;
}

}  // namespace orvak
