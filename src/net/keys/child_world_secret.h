#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a program shares with the world process that it starts, and with nobody else. Whoever learns the number on the
// started world's command line or the port that it calls back learns nothing of it: it is drawn from the system's
// source of randomness for each start, and handed over in the started process's environment, which other users of the
// machine cannot read. The started world proves its reports with it, and the starter proves its topics.

namespace orvak {

class ChildWorldSecret {
public:
    static constexpr size_t kSize = 16;
    /// The environment variable that carries it to the started process.
    static constexpr std::string_view kVariable = "ORVAK_CHILD_WORLD_SECRET";
    /// How many words the starter's proof fills.
    static constexpr size_t kProofWords = 4;
    using MasterProof = std::array<uint32_t, kProofWords>;

    /// Nothing when the system cannot give randomness fit for a secret.
    [[nodiscard]] static std::optional<ChildWorldSecret> Draw();
    /// The secret that this process was started with. The environment no longer holds it afterwards, so that neither
    /// the world's code nor the programs it starts can read it. Nothing when there is none, or not of this form.
    [[nodiscard]] static std::optional<ChildWorldSecret> TakeInherited();
    /// As `kVariable` spells it in the environment.
    [[nodiscard]] static std::optional<ChildWorldSecret> FromText(std::string_view text);

    /// The entry of the started process's environment that hands it over ("NAME=value").
    [[nodiscard]] std::string EnvironmentEntry() const;

    /// What the started world's report of its port carries in place of a number. It has only 32 bits, so whoever
    /// reports a wrong one is not heard again.
    [[nodiscard]] uint32_t ReportWord(uint32_t port) const;
    /// What the starter's greeting carries to the started world at its port, bound to the key of the link.
    [[nodiscard]] MasterProof ProofOfMaster(uint32_t linkKey, uint32_t port) const;
    /// In a time that does not depend on where the two differ.
    [[nodiscard]] bool IsProofOfMaster(const MasterProof& proof, uint32_t linkKey, uint32_t port) const;

private:
    std::array<uint8_t, kSize> bytes{};
};

/// Whether the far end of a socket is a program of this machine that runs as this process's user. Only such a program
/// can have been started with a secret of this process, and only such a program can read one out of the environment of
/// a process that was; so the word of any other is never weighed, nor counted against a report that is.
[[nodiscard]] bool IsProgramOfThisUser(int socket);

}  // namespace orvak
