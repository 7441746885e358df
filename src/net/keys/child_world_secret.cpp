/*
 * Makes, passes on and uses a secret shared by a parent process and its child. Draw creates it,
 * EnvironmentEntry writes it as hex text, and TakeInherited reads that text back through FromText.
 * Both sides can then derive the same keyed words from it with HMAC-SHA1, without sending the
 * secret itself. A separate check compares the owner of a loopback connection with the current
 * user.
 */
#include "net/keys/child_world_secret.h"

#include <unistd.h>

#include <initializer_list>

#include "platform/io/socket_owner.h"
#include "platform/processes/process.h"
#include "platform/secure_random.h"
#include "utils/bytes/byte_order.h"
#include "utils/bytes/digests.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr size_t kHexDigitsPerWord = 2 * sizeof(uint32_t);
constexpr size_t kTextLength = 2 * ChildWorldSecret::kSize;

/// What each use of the secret signs, so that one use never stands for another.
enum class Purpose : uint8_t { kReport = 1, kMaster = 2 };

template <size_t Count>
std::array<uint8_t, Count> Fields(Purpose purpose, std::initializer_list<uint32_t> numbers) {
    // The purpose takes byte 0 and each number four more, so Count must be 1 + 4 * numbers: 5 for
    // one, 9 for two.
    std::array<uint8_t, Count> fields{static_cast<uint8_t>(purpose)};
    size_t at = 1;
    for (const uint32_t number : numbers) {
        StoreLittle(&fields[at], number);
        at += sizeof number;
    }
    return fields;
}

}  // namespace

std::optional<ChildWorldSecret> ChildWorldSecret::Draw() {
    ChildWorldSecret secret;
    for (size_t at = 0; at < kSize; at += sizeof(uint32_t)) {
        const std::optional<uint32_t> word = platform::SecureRandom32();
        // One failed draw gives up the whole secret, so none is returned with words left unfilled.
        if (!word) return std::nullopt;
        StoreLittle(&secret.bytes[at], *word);
    }
    return secret;
}

std::optional<ChildWorldSecret> ChildWorldSecret::TakeInherited() {
    const std::string name(kVariable);
    const std::optional<std::string> text = platform::TakeVariable(name);
    if (!text) return std::nullopt;
    return FromText(*text);
}

std::optional<ChildWorldSecret> ChildWorldSecret::FromText(std::string_view text) {
    // The exact length keeps every `substr` below within the text.
    if (text.size() != kTextLength) return std::nullopt;
    ChildWorldSecret secret;
    for (size_t at = 0; at < kSize; at += sizeof(uint32_t)) {
        const std::string_view digits = text.substr(at * 2, kHexDigitsPerWord);
        const ParsedNumber<uint32_t> word = ParseHexDigits(digits, kHexDigitsPerWord);
        // Fewer than eight digits read means a foreign character, which refuses the whole text.
        if (word.length != kHexDigitsPerWord) return std::nullopt;
        StoreBig(&secret.bytes[at], word.value);
    }
    return secret;
}

std::string ChildWorldSecret::EnvironmentEntry() const {
    std::string entry = StrCat(kVariable, "=");
    // The padding keeps leading zeros: 0x1f becomes "0000001f". Without it the text would fall
    // short of the length that FromText demands.
    for (size_t at = 0; at < kSize; at += sizeof(uint32_t)) entry += StrFormat("%08x", LoadBig<uint32_t>(&bytes[at]));
    return entry;
}

uint32_t ChildWorldSecret::ReportWord(uint32_t port) const {
    const Sha1Digest digest = HmacSha1(bytes, Fields<5>(Purpose::kReport, {port}));
    return LoadLittle<uint32_t>(digest.data());
}

ChildWorldSecret::MasterProof ChildWorldSecret::ProofOfMaster(uint32_t linkKey, uint32_t port) const {
    const Sha1Digest digest = HmacSha1(bytes, Fields<9>(Purpose::kMaster, {linkKey, port}));
    MasterProof proof;
    for (size_t i = 0; i < proof.size(); ++i) proof[i] = LoadLittle<uint32_t>(&digest[i * sizeof(uint32_t)]);
    return proof;
}

bool ChildWorldSecret::IsProofOfMaster(const MasterProof& proof, uint32_t linkKey, uint32_t port) const {
    const MasterProof expected = ProofOfMaster(linkKey, port);
    uint32_t difference = 0;
    // Gathers all differences without leaving early, so the time taken does not depend on where
    // the proofs differ.
    for (size_t i = 0; i < proof.size(); ++i) difference |= proof[i] ^ expected[i];
    return difference == 0;
}

bool IsProgramOfThisUser(int socket) {
    const std::optional<uid_t> owner = platform::LoopbackPeerOwner(socket);
    // An owner that cannot be found counts as another user.
    return owner && *owner == geteuid();
}

}  // namespace orvak
