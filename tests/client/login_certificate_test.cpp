/*
 * Runs the certificate code on a scripted random source, whose two globals say how many draws
 * still fail and which number was given last. They outlive a test, so a test sets what it relies
 * on before it asks for a certificate, then compares the getters' answers with the text kept in
 * the settings.
 */
#include <gmock/gmock.h>

#include "client/connection/login_certificate.h"
#include "support/fresh_user.h"
#include "utils/settings/settings.h"

// The certificate that the client makes up for a world, when its random source fails.

namespace orvak::test {
namespace {

using client::CertificatePlace;
using client::LoginCertificate;

/// A source that fails its first `failuresLeft` draws and then counts up from 1.
int failuresLeft = 0;
uint32_t nextNumber = 0;

std::optional<uint32_t> FlakySource() {
    if (failuresLeft > 0) {
        --failuresLeft;
        return std::nullopt;
    }
    return ++nextNumber;
}

const CertificatePlace kPlace{.host = "worlds.example", .port = "5000", .keyName = "Ann", .firstSection = "first"};

std::string StoredCertificate() {
    return GetConfig(*LoginCertificate::SettingKey(kPlace), "", ConfigSetEnum::kClientAuth);
}

TEST(LoginCertificates, ASourceThatKeepsFailingFailsTheCertificateAndStoresNothing) {
    FreshUser user;
    // Enough failures to outlast the retries, so neither getter ever sees a number.
    failuresLeft = 1000;
    LoginCertificate certificate(FlakySource);
    certificate.Reset(true);
    EXPECT_EQ(certificate.GetKey(kPlace), std::nullopt);
    EXPECT_FALSE(certificate.GetWithPassword(kPlace, true));
    EXPECT_EQ(StoredCertificate(), "");
}

TEST(LoginCertificates, ASourceThatFailsAFewTimesStillGivesACertificate) {
    FreshUser user;
    failuresLeft = 3;
    nextNumber = 0;
    LoginCertificate certificate(FlakySource);
    certificate.Reset(true);
    EXPECT_EQ(certificate.GetKey(kPlace), 1u);
    const std::optional<LoginCertificate::Certificate> made = certificate.GetWithPassword(kPlace, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->key, 1u);
    // Draw 1 became the key. After the digits 03 come draws 2, 3 and 4 in eight hex digits each:
    // 00000002, 00000003, 00000004.
    EXPECT_EQ(made->password, "03000000020000000300000004");
    EXPECT_THAT(StoredCertificate(), testing::StartsWith("key=1;pwd=03000000020000000300000004;ctime="));
}

}  // namespace
}  // namespace orvak::test
