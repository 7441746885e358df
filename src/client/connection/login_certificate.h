#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secure_random.h"

namespace orvak::client {

/// Where the certificate is for: the world's host and port, and the key that logs in.
struct CertificatePlace {
    std::string host;
    std::optional<std::string> port;
    std::string keyName;
    std::string firstSection;  ///< Of the key; a world that trusts the client directly gets it.
};

/// The login certificate that this client shows one world: a non-zero 31-bit key that stays the same from one login
/// to the next (kept in the settings set "cauth"), and a password made up afresh when the world asks for it. Client
/// thread only.
class LoginCertificate {
public:
    struct Certificate {
        uint32_t key = 0;
        std::string password;
    };
    /// 32 random bits, or nothing when the source has none to give.
    using RandomSource = std::optional<uint32_t> (*)();

    /// A source that keeps failing fails the certificate, and so the login, rather than hanging the client.
    explicit LoginCertificate(RandomSource random = platform::SecureRandom32) : random(random) {}

    /// For a new connection.
    void Reset(bool worldUsesCertificates);
    bool WorldUsesCertificates() const { return usesCertificates; }

    /// The key to name in the login: 0 for a world without certificates, else the stored one or a new one. Nothing
    /// when there is no place to store it.
    std::optional<uint32_t> GetKey(const CertificatePlace& place);
    /// Key and password; a new password unless `allowGeneration` is false or one was made on this connection.
    /// Nothing when there is no place to store it or no random number to make it from.
    std::optional<Certificate> GetWithPassword(const CertificatePlace& place, bool allowGeneration);
    /// After a read error: the next login fetches a new one.
    static void ForgetStored(const CertificatePlace& place);

    /// The setting's key for this world and key, or nothing without a host.
    static std::optional<std::string> SettingKey(const CertificatePlace& place);

private:
    std::optional<Certificate> Generate(const CertificatePlace& place, bool keepKey);

    RandomSource random;
    bool usesCertificates = false;
    bool generated = false;
    Certificate held;
};

}  // namespace orvak::client
