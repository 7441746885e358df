#include "server/links/worlds/world_hello.h"

#include <array>

#include "net/protocol/handshake.h"
#include "net/protocol/message_type.h"

namespace orvak::server {
namespace {

/// The caller's key travels XORed with this word.
constexpr uint32_t kKeyWordMask = 0x5A17C3E9;
/// The answering side's key travels with this word added.
constexpr uint32_t kAnswerKeyAddend = 0x2B6E9D41;

constexpr int kHelloFillerChances = 3;
/// The words after the versions of the longest hello: one of filler and all its chances, the key and one more.
constexpr size_t kLongestHelloWords = 1 + kHelloFillerChances + 2;
static_assert(kLongestHelloWords == ChildWorldSecret::kProofWords + 2, "the proof takes the place of the filler");
constexpr int kAnswerFillerChances = 4;
constexpr size_t kAnswerKeyWords = 4;
/// The most words that a caller reads after the answer's version.
constexpr size_t kMostAnswerWords = 8;

/// Which of the answer's key words holds the answering side's key.
size_t AnswerKeyIndex(uint32_t callerKey) {
    return callerKey % kAnswerKeyWords;
}

void PutFiller(NetMsg& message, int chances, const RandomSource& random) {
    for (int chance = 0; chance < chances; ++chance) {
        if (random() % 2 == 1) message.PutLong(random());
    }
}

}  // namespace

uint32_t DrawWorldLinkKey(const RandomSource& random) {
    uint32_t key = random();
    while (key == 0) key = random();
    return key;
}

NetMsg EncodeWorldHello(uint32_t linkKey, const RandomSource& random, const std::optional<MasterProof>& proof) {
    NetMsg message(MessageType::kWorldHello);
    message.PutLong(kProtocolVersion);
    message.PutLong(kOldestAnsweringWorldVersion);
    if (proof) {
        for (const uint32_t word : *proof) message.PutLong(word);
    } else {
        message.PutLong(random());
        PutFiller(message, kHelloFillerChances, random);
    }
    message.PutLong(linkKey ^ kKeyWordMask);
    message.PutLong(random());
    return message;
}

std::optional<WorldHello> DecodeWorldHello(const NetMsg& message) {
    NetMsgReader fields(message);
    WorldHello hello{.version = fields.GetLong(), .oldestAnswererVersion = fields.GetLong()};
    // The key is the word before the last; only the first words and the last two read are kept.
    MasterProof firstWords{};
    std::array<uint32_t, 2> lastWords{};
    size_t count = 0;
    while (fields.Ok() && fields.Remaining() >= sizeof(uint32_t)) {
        const uint32_t word = fields.GetLong();
        if (count < firstWords.size()) firstWords[count] = word;
        lastWords = {lastWords[1], word};
        ++count;
    }
    if (!fields.Ok() || count < lastWords.size()) return std::nullopt;
    hello.linkKey = lastWords[0] ^ kKeyWordMask;
    if (count == kLongestHelloWords) hello.proof = firstWords;
    return hello;
}

WorldHelloResult JudgeWorldHello(const WorldHello& hello) {
    if (hello.oldestAnswererVersion > kProtocolVersion) return WorldHelloResult::kAnswererTooOld;
    if (hello.version < kOldestCallingWorldVersion) return WorldHelloResult::kCallerTooOld;
    return WorldHelloResult::kAccepted;
}

NetMsg EncodeWorldHelloAnswer(WorldHelloResult result, uint32_t callerKey, uint32_t newKey,
                              const RandomSource& random) {
    NetMsg message(MessageType::kWorldHello);
    message.PutByte(static_cast<uint8_t>(result));
    message.PutLong(kProtocolVersion);
    for (size_t index = 0; index < kAnswerKeyWords; ++index) {
        message.PutLong(index == AnswerKeyIndex(callerKey) ? newKey + kAnswerKeyAddend : random());
    }
    PutFiller(message, kAnswerFillerChances, random);
    return message;
}

std::optional<WorldHelloAnswer> DecodeWorldHelloAnswer(const NetMsg& message, uint32_t callerKey) {
    NetMsgReader fields(message);
    WorldHelloAnswer answer{.result = static_cast<WorldHelloResult>(fields.GetByte()), .version = fields.GetLong()};
    std::array<uint32_t, kMostAnswerWords> words{};
    size_t count = 0;
    while (fields.Ok() && count < words.size() && fields.Remaining() >= sizeof(uint32_t)) {
        words[count++] = fields.GetLong();
    }
    if (!fields.Ok()) return std::nullopt;
    const size_t keyIndex = AnswerKeyIndex(callerKey);
    if (answer.result == WorldHelloResult::kAccepted && keyIndex >= count) return std::nullopt;
    answer.linkKey = words[keyIndex] - kAnswerKeyAddend;
    return answer;
}

}  // namespace orvak::server
