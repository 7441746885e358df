#include "net/keys/key_data.h"

#include <algorithm>

#include "net/keys/key_coding.h"
#include "net/keys/shared_secrets.h"
#include "utils/bytes/checksums.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr size_t kLongestComputerId = 100;
constexpr size_t kHexIdBytes = 16;

/// The identifier as 16 bytes of hexadecimal, written back in lower case without the zero bytes at its end.
std::string NormalHexId(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kLongestComputerId));
    uint8_t bytes[kHexIdBytes] = {};
    for (size_t digit = 0; digit < text.size() && digit < 2 * kHexIdBytes && IsHexDigit(text[digit]); ++digit) {
        const auto value = static_cast<uint8_t>(HexDigitValue(text[digit]));
        bytes[digit / 2] |= digit % 2 == 0 ? static_cast<uint8_t>(value << 4) : value;
    }
    size_t length = kHexIdBytes;
    while (length > 0 && bytes[length - 1] == 0) --length;
    std::string hex;
    for (size_t index = 0; index < length; ++index) hex += StrFormat("%02x", bytes[index]);
    return hex;
}

constexpr char kOldestVersion = 'A';
constexpr char kPlainVersion = 'D';  // each later letter means the next password level
constexpr char kNewestVersion = 'F';
constexpr char kEmptyHeader = 'z';
constexpr char kDefaultHeaderByte = 'Y';
constexpr uint8_t kGuestIdentity[] = {255};

constexpr std::string_view kServerMark = "server: ";
constexpr std::string_view kFriendsMark = "friends: ";
constexpr std::string_view kSectionsMark = "kw: ";

/// With the check bytes.
size_t TrailerSize(char version) {
    constexpr size_t kSizes[] = {4, 8, 12, 13};
    return kSizes[std::clamp(version, kOldestVersion, kPlainVersion) - kOldestVersion];
}

bool SkipMark(ByteReader& reader, std::string_view mark) {
    if (!AsText(reader.Rest()).starts_with(mark)) return false;
    reader.Skip(mark.size());
    return true;
}

}  // namespace

KeyData KeyData::Guest() {
    KeyData key;
    key.SetBody(kGuestIdentity);
    return key;
}

bool KeyData::Decode(std::string_view text) {
    ByteReader reader(text);
    version = static_cast<char>(reader.ReadU8());
    headerByte = kDefaultHeaderByte;
    if (version < kOldestVersion || version > kNewestVersion) return false;
    if (version > kPlainVersion) passwordLevel = static_cast<PwordCryptLevel>(version - kPlainVersion);

    if (const int headerLength = kEmptyHeader - reader.ReadU8(); headerLength > 0) {
        headerByte = static_cast<char>(reader.ReadU8());
        reader.Skip(static_cast<size_t>(headerLength - 1));
    }
    std::optional<std::vector<uint8_t>> bytes = DecodeKeyText(AsText(reader.Rest()));
    if (bytes) body = std::move(*bytes);
    return bytes.has_value();
}

void KeyData::SetPassword(std::string_view password, PwordCryptLevel level) {
    const std::optional<std::string> raised = PwordCrypt(password, level, passwordLevel);
    storedLevel = raised ? passwordLevel : level;
    maskedPassword.clear();
    for (const char c : raised ? *raised : password) {
        maskedPassword.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + maskedPassword.size()));
    }
}

std::optional<KeyData::Password> KeyData::GetPassword() const {
    if (storedLevel == PwordCryptLevel::kPlain) return std::nullopt;
    std::string text;
    for (const uint8_t byte : maskedPassword) text += static_cast<char>(byte - text.size());
    return Password{text, storedLevel};
}

bool KeyData::Unlock(std::string_view password, PwordCryptLevel level) {
    SetPassword(password, level);
    KeyUnscramble(body, maskedPassword);
    if (EndsWithCheckBytes(body)) return true;
    KeyScramble(body, maskedPassword);
    return false;
}

void KeyData::ReadPrefix(ByteReader& reader) {
    if (SkipMark(reader, kServerMark)) reader.ReadTextUntil('\n');
    if (SkipMark(reader, kFriendsMark)) reader.ReadCString();
    const std::string_view prefix = AsText(body).substr(0, reader.Position());
    prefixText = prefix.substr(0, prefix.find('\0'));
}

void KeyData::ReadSections(ByteReader& reader) {
    while (!reader.AtEnd()) {
        const auto number = static_cast<uint16_t>(reader.ReadU16() ^ kKeySectionNumberMask);
        if (number == 0) return;
        SetSection(number, reader.ReadText(reader.ReadU32() ^ kKeySectionLengthMask));
    }
}

void KeyData::ReadTrailer(ByteReader reader) {
    dayStamp = reader.ReadU16();
    if (reader.Remaining() > kCheckByteCount) keyId = reader.ReadU32();
    if (reader.Remaining() > kCheckByteCount) passwordHash = reader.ReadU32();
    if (reader.Remaining() > kCheckByteCount) trailerByte = reader.ReadU8();
}

bool KeyData::ParseSections() {
    ByteReader reader(body);
    ReadPrefix(reader);
    if (SkipMark(reader, kSectionsMark)) ReadSections(reader);
    if (SkipMark(reader, "save: ") || SkipMark(reader, "nave: ")) reader.Skip(reader.ReadBigU16());
    if (!reader.Expect(TrailerSize(version))) return false;

    const ByteView keyBytes = reader.ReadBytes(reader.Remaining() - TrailerSize(version));
    ReadTrailer(reader);
    body = std::vector(keyBytes.begin(), keyBytes.end());
    return true;
}

std::string KeyData::Encode() const {
    ByteWriter writer;
    writer.WriteText(prefixText);
    if (prefixText.find(kFriendsMark) != std::string::npos) writer.WriteU8(0);
    writer.WriteText(kSectionsMark);
    for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
        const auto& [number, bytes] = *section;
        if (number == 0 || bytes.empty()) continue;
        writer.WriteU16(number ^ kKeySectionNumberMask);
        writer.WriteU32(static_cast<uint32_t>(bytes.size()) ^ kKeySectionLengthMask);
        writer.WriteText(bytes);
    }
    writer.WriteU16(kKeySectionNumberMask);
    writer.WriteBytes(body);
    writer.WriteU16(dayStamp);
    writer.WriteU32(keyId);
    writer.WriteU32(passwordHash);
    writer.WriteU8(trailerByte);
    AppendCheckBytes(writer);

    std::vector<uint8_t> bytes = writer.Take();
    KeyScramble(bytes, maskedPassword);
    const auto letter = static_cast<char>(kPlainVersion + static_cast<int>(passwordLevel));
    return std::string{letter, kEmptyHeader} + EncodeKeyText(bytes);
}

std::string_view KeyData::GetSection(uint16_t number) const {
    const auto found = sections.find(number);
    return found == sections.end() ? std::string_view() : found->second;
}

int32_t KeyData::DaysLeft() const {
    return dayStamp == 0 ? 0 : dayStamp - static_cast<uint16_t>(CurrentDayNumber());
}

bool IsGuestKeyName(std::string_view name) {
    return name == "Guest" || (ConsumePrefix(name, "Guest-") && std::ranges::all_of(name, IsAsciiAlnum));
}

std::string MachineGuestName(std::string_view computerId) {
    return StrFormat("Guest-%u", Crc32Update(kCrc32Start, NormalHexId(computerId)));
}

}  // namespace orvak
