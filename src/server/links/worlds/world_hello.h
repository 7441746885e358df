#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "net/keys/child_world_secret.h"
#include "net/links/net_msg.h"

// How two worlds greet each other and agree on the key that scrambles their link. The caller sends its new key
// disguised among random words; the answer hides the answering side's new key among four more, at the place that the
// caller's key chooses. Random words of filler make every hello a different length. The words that disguise the key
// prove nothing, since every world knows how to undo them; a world greeting a child that it started fills the words
// before the key with what proves it to be the child's master instead, and so sends a hello of the greatest length.

namespace orvak::server {

using RandomSource = std::function<uint32_t()>;

using MasterProof = ChildWorldSecret::MasterProof;

struct WorldHello {
    uint32_t version = 0;
    uint32_t oldestAnswererVersion = 0;
    uint32_t linkKey = 0;
    /// The words before the key, in a hello of the greatest length: there, whatever the caller proves.
    std::optional<MasterProof> proof;
};

/// What the answering world tells the caller.
enum class WorldHelloResult : uint8_t { kAccepted = 0, kCallerTooOld = 1, kAnswererTooOld = 2 };

struct WorldHelloAnswer {
    WorldHelloResult result = WorldHelloResult::kAccepted;
    uint32_t version = 0;
    uint32_t linkKey = 0;  ///< The key that both sides use from the next message on.
};

/// Random filler, or the proof in its place.
[[nodiscard]] NetMsg EncodeWorldHello(uint32_t linkKey, const RandomSource& random,
                                      const std::optional<MasterProof>& proof = std::nullopt);
/// Nothing when the versions are cut short or fewer than two words follow them.
[[nodiscard]] std::optional<WorldHello> DecodeWorldHello(const NetMsg& message);

/// Whether a caller that says this may be answered.
[[nodiscard]] WorldHelloResult JudgeWorldHello(const WorldHello& hello);

/// `callerKey` is the key of the caller's hello, which picks where the new one hides.
[[nodiscard]] NetMsg EncodeWorldHelloAnswer(WorldHelloResult result, uint32_t callerKey, uint32_t newKey,
                                            const RandomSource& random);
/// Nothing when the result or version is cut short, or an acceptance lacks the word that hides the key.
[[nodiscard]] std::optional<WorldHelloAnswer> DecodeWorldHelloAnswer(const NetMsg& message, uint32_t callerKey);

/// A random link key, never 0, which would mean no scrambling.
[[nodiscard]] uint32_t DrawWorldLinkKey(const RandomSource& random);

}  // namespace orvak::server
