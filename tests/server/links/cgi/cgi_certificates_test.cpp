#include "server/links/cgi/cgi_certificates.h"

#include <map>

#include "platform/processes/process.h"
#include "server/host/hub/server_hub_link.h"
#include "server/links/cgi/cgi_cert_record.h"
#include "server/players/hosted_world.h"
#include "support/fault_runs.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/format.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr uint32_t kStart = 1'700'000'000;
uint32_t now = kStart;

class CgiCertificates : public HostedWorld {
protected:
    // Each variable that a test sets has to be listed here, because TearDown unsets just these and
    // the environment belongs to the whole process. A REMOTE_USER left behind, for one, would let
    // the next test's visitor in without a certificate.
    static constexpr const char* kNames[] = {"SERVER_NAME",  "SERVER_PORT", "SCRIPT_NAME", "PATH_INFO",
                                             "QUERY_STRING", "HTTP_COOKIE", "REMOTE_USER"};
    void SetUp() override {
        host.Start("");
        now = kStart;
        server::CertFiles().clock = [] { return now; };
        ASSERT_TRUE(server::CertFiles().Open());
    }
    void TearDown() override {
        server::CertFiles().Close();
        server::CertFiles().clock = server::CgiCertFiles::WallClock;
        for (const char* name : kNames) platform::UnsetVariable(name);
        HostedWorld::TearDown();
    }

    // Overwrites only the variables named; the others keep what an earlier call gave them. A
    // second call with SCRIPT_NAME alone therefore still has the SERVER_NAME of the first.
    static void Environment(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) platform::SetVariable(name, value);
    }

    /// What a check writes, and whom it finds.
    struct Check {
        std::string page;
        std::optional<std::string> key;
        std::optional<std::string> gender;
        bool answered = false;
    };

    /// Starts a check whose answer may come later.
    static void Start(Check& check, bool quiet, std::optional<std::string_view> domain = std::nullopt) {
        server::CgiCertCheck(
            [&](std::optional<std::string_view> key, std::optional<std::string_view> gender) {
                if (key) check.key = std::string(*key);
                if (gender) check.gender = std::string(*gender);
                check.answered = true;
            },
            [&](std::string_view text) { check.page += text; }, domain, std::nullopt, quiet);
    }

    // For checks that finish before Start returns. Nothing here runs the loop, so a check still
    // waiting for the hub would come back with answered false.
    static Check Run(bool quiet, std::optional<std::string_view> domain = std::nullopt) {
        Check check;
        Start(check, quiet, domain);
        return check;
    }

    /// A certificate with the record's index but other numbers.
    static std::string Forged(std::string_view certificate) {
        const uint32_t first = std::stoul(std::string(certificate.substr(1, 8)), nullptr, 16);
        const uint32_t second = std::stoul(std::string(certificate.substr(9, 8)), nullptr, 16);
        const uint32_t index = std::stoul(std::string(certificate.substr(17, 8)), nullptr, 16) ^ first ^ second;
        return StrFormat("L%.8x%.8x%.8x", first ^ 1, second, index ^ (first ^ 1) ^ second);
    }
};

TEST_F(CgiCertificates, TheLoginPageIsToldWhereTheVisitorWas) {
    struct Case {
        std::string port;
        std::string expected;
    };
    // Port 80 is left out of the address, 443 is left out too but turns the scheme into https, and
    // 8080 is written after the host. The ? and = of the query are escaped, so that they stay
    // inside the url parameter.
    const Case cases[] = {
        {"80", "url=http://games.example/cgi/play.cgi/more%3fa%3d1"},
        {"8080", "url=http://games.example:8080/cgi/play.cgi/more%3fa%3d1"},
        {"443", "url=https://games.example/cgi/play.cgi/more%3fa%3d1"},
    };
    for (const Case& test : cases) {
        Environment({{"SERVER_NAME", "games.example"},
                     {"SERVER_PORT", test.port},
                     {"SCRIPT_NAME", "/cgi/play.cgi"},
                     {"PATH_INFO", "/more"},
                     {"QUERY_STRING", "a=1"}});
        const Check check = Run(false);
        EXPECT_FALSE(check.key);
        EXPECT_THAT(check.page, StartsWith("Expires: 0\nCache-Control: private\n"));
        EXPECT_THAT(check.page, HasSubstr(server::LoginPageAddress() + "?login=1;" + test.expected));
        EXPECT_THAT(check.page, HasSubstr("<script>location.replace('"));
    }
    Environment({{"SERVER_PORT", "80"}, {"QUERY_STRING", ""}});
    EXPECT_EQ(Run(true).page, "");
}

TEST_F(CgiCertificates, RequestTextThatCouldBreakOutOfTheLinkIsNotWritten) {
    Environment({{"SERVER_NAME", "games.example"}, {"SERVER_PORT", "80"}, {"SCRIPT_NAME", "/x')+alert(1)//"}});
    std::string page = Run(false).page;
    EXPECT_THAT(page, Not(HasSubstr("x')")));
    // The address stands in a quoted script text, which a bare quote would end, so the quote
    // becomes %27 while the bracket, plus and slashes stay as they came.
    EXPECT_THAT(page, HasSubstr("url=http://games.example/x%27)+alert(1)//')"));

    // A part that would end the link's parameter or its line is not written at all.
    Environment({{"SCRIPT_NAME", "/x;login=0"}});
    page = Run(false).page;
    EXPECT_THAT(page, Not(HasSubstr("login=0")));
    EXPECT_THAT(page, HasSubstr("?login=1;url=')"));
}

TEST_F(CgiCertificates, TheHubsAnswerBecomesALocalCertificateButForTheHomeDomain) {
    StandInHub hub;
    hub.PointSettingsHere();
    hub.AddCertificate("HUBCERT", "key=Ada L;gender=female");
    const std::string home = server::HomeCookieDomain();
    const std::string expires = "expires=Sun, 01-01-2040 00:00:00 GMT; ";
    // Each visit gives all three variables, so an empty text replaces what the visit before left.
    // Start is called directly because the hub's answer arrives only while the loop runs.
    const auto ask = [&](std::string_view serverName, std::string_view query, std::string_view cookie) {
        Environment({{"SERVER_NAME", std::string(serverName)},
                     {"QUERY_STRING", std::string(query)},
                     {"HTTP_COOKIE", std::string(cookie)}});
        Check check;
        Start(check, false);
        EXPECT_TRUE(RunLoopUntil([&] { return check.answered; }));
        return check;
    };
    const std::string given = "orvakcert=HUBCERT;orvakcertexp=Sun%2c+01-01-2040+00%3a00%3a00+GMT";

    Check check = ask("games.example", given, "");
    EXPECT_EQ(check.key, "Ada L");
    EXPECT_EQ(check.gender, "female");
    ASSERT_THAT(check.page, StartsWith("Set-cookie: orvakcert=L"));
    // "Set-cookie: orvakcert=" takes 22 characters, and a local certificate 25: the L and its 24
    // hex digits.
    const std::string local = check.page.substr(22, 25);
    EXPECT_EQ(check.page, "Set-cookie: orvakcert=" + local + "; " + expires + "path=/\n");
    EXPECT_EQ(server::VerifyLocalCert(local), "key=Ada+L;gender=female;domain=games.example");

    // The hub's own domain keeps the hub's certificate.
    check = ask("play" + home, given, "");
    EXPECT_EQ(check.key, "Ada L");
    EXPECT_EQ(check.page, "Set-cookie: orvakcert=HUBCERT; " + expires + "domain=" + home + "; path=/\n");

    // A refused certificate is cleared; one from a cookie is sent on by script.
    check = ask("games.example", "orvakcert=WRONG", "");
    EXPECT_FALSE(check.key);
    EXPECT_THAT(check.page, StartsWith("Set-cookie: orvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n"
                                       "Set-cookie: sorvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n"));
    EXPECT_THAT(check.page, Not(HasSubstr("<script>")));
    EXPECT_THAT(check.page, HasSubstr("?login=1;url=http://games.example"));
    check = ask("games.example", "", "orvakcert=WRONG");
    EXPECT_FALSE(check.key);
    EXPECT_THAT(check.page, HasSubstr("<script>location.replace("));
    EXPECT_EQ(hub.CountRequests(HubMsg::kCertificateCheck), 4u);
    server::EndServerHubLink();
}

TEST_F(CgiCertificates, AWebServersUserNeedsNoCertificate) {
    Environment({{"REMOTE_USER", "Ada"}});
    const Check check = Run(false);
    EXPECT_EQ(check.key, "Ada");
    EXPECT_EQ(check.page, "");
}

TEST_F(CgiCertificates, ALocalCertificateNamesItsUserForItsOwnDomainOnly) {
    const std::optional<std::string> certificate = server::StoreLocalCert("key=Ada;gender=female;domain=games.example");
    ASSERT_TRUE(certificate);
    EXPECT_EQ(server::StoreLocalCert("key=Ada;gender=female;domain=games.example"), certificate);
    Environment({{"HTTP_COOKIE", "orvakcert=" + *certificate}, {"SERVER_NAME", "games.example"}});
    Check check = Run(false);
    EXPECT_EQ(check.key, "Ada");
    EXPECT_EQ(check.gender, "female");

    // Elsewhere it is refused, and the cookies are cleared without a domain for a bare host name.
    Environment({{"SERVER_NAME", "other"}});
    // The cookie still holds the good certificate; only the host has changed. A quiet check leaves
    // out the login link but still writes the headers that clear the cookies.
    check = Run(true);
    EXPECT_FALSE(check.key);
    EXPECT_EQ(check.page,
              "Set-cookie: orvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n"
              "Set-cookie: sorvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n");
    Environment({{"SERVER_NAME", "a.games.example"}});
    EXPECT_THAT(Run(true).page, HasSubstr("domain=a.games.example; path=/"));

    // A record that names no user is reported and refused.
    const std::string nobody = server::StoreLocalCert("gender=female;domain=games.example").value();
    Environment({{"HTTP_COOKIE", "orvakcert=" + nobody}, {"SERVER_NAME", "games.example"}});
    check = Run(true);
    EXPECT_FALSE(check.key);
    EXPECT_THAT(check.page, StartsWith("Set-cookie: orvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n"));
    EXPECT_EQ(TakeLog(), "Invalid orvakcert key data (gender=female;domain=games.example)\n");
}

TEST_F(CgiCertificates, AFailingDiskKeepsEveryCertificateAndAddsTheNewOneWholeOrNotAtAll) {
    const std::string kept = server::StoreLocalCert("key=Ada;domain=games.example").value();
    server::CertFiles().Close();
    const std::string records = GetUserConfigFile("cgicert.db");
    const std::string texts = GetUserConfigFile("cgicert.str");
    const std::string oldRecords = ReadWholeFile(records).value();
    const std::string oldTexts = ReadWholeFile(texts).value();
    // Each round goes through restore, save and check. Here the files must be closed, as both are
    // rewritten before Open reads them; save and check therefore end with Close. A step that left
    // them open would have its files replaced underneath it.
    const auto restore = [&] {
        ASSERT_TRUE(WriteWholeFile(records, oldRecords) && WriteWholeFile(texts, oldTexts));
        ASSERT_TRUE(server::CertFiles().Open());
    };
    std::optional<std::string> fresh;
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore = restore,
        .save =
            [&] {
                fresh = server::StoreLocalCert("key=Grace;domain=games.example");
                server::CertFiles().Close();
                return fresh.has_value();
            },
        .check =
            [&](const std::string& fault, bool saved) {
                ASSERT_TRUE(server::CertFiles().Open());
                EXPECT_EQ(server::VerifyLocalCert(kept), "key=Ada;domain=games.example") << fault;
                if (saved) {
                    EXPECT_EQ(server::VerifyLocalCert(*fresh), "key=Grace;domain=games.example") << fault;
                }
                // A length of 58 passes, since 58 % 29 is 0, while 60 leaves 2 and fails, which is
                // how a record written only in part would show.
                EXPECT_EQ(ReadWholeFile(records)->size() % 29, 0u) << fault;
                server::CertFiles().Close();
            },
    });
    // A use days later rewrites the record in place.
    now += 3 * 24 * 3600;
    std::string renewedRecords;
    const test::FaultTally renewals = test::RunWithEveryFault({
        .restore = restore,
        .save =
            [&] {
                const bool renewed = server::VerifyLocalCert(kept).has_value();
                server::CertFiles().Close();
                return renewed;
            },
        .check =
            [&](const std::string& fault, bool) {
                // The round without a fault supplies the renewed contents, so it has to come
                // before a round that leaves a renewed file. The disk is read before
                // VerifyLocalCert below, which could renew an old record itself and hide what the
                // fault left behind.
                if (fault.empty()) renewedRecords = ReadWholeFile(records).value();
                const std::string onDisk = ReadWholeFile(records).value();
                EXPECT_TRUE(onDisk == oldRecords || onDisk == renewedRecords) << fault;
                ASSERT_TRUE(server::CertFiles().Open());
                EXPECT_EQ(server::VerifyLocalCert(kept), "key=Ada;domain=games.example") << fault;
                server::CertFiles().Close();
            },
    });
    EXPECT_NE(renewedRecords, oldRecords);
    EXPECT_GT(tally.faults + renewals.faults, 8);
    std::printf("certificates: %d faults injected in %d runs\n", tally.faults + renewals.faults,
                tally.runs + renewals.runs);
    ASSERT_TRUE(server::CertFiles().Open());
}

TEST_F(CgiCertificates, ARecordIsRenewedOnlyWhenItsLastUseLiesTwoAndAHalfDaysBack) {
    const std::string certificate = server::StoreLocalCert("key=Ada;domain=games.example").value();
    const auto lastUse = [&] {
        server::CgiCertRecord record;
        EXPECT_TRUE(record.ReadRecord(0));
        return record.lastUse.seconds;
    };
    // After 59 hours the use is not written down, and the last use remains kStart. One hour later
    // the gap is therefore the full 60 hours, or two and a half days, and the record is rewritten.
    now = kStart + 59 * 3600;
    EXPECT_TRUE(server::VerifyLocalCert(certificate));
    EXPECT_EQ(lastUse(), kStart);
    now = kStart + 60 * 3600;
    EXPECT_TRUE(server::VerifyLocalCert(certificate));
    EXPECT_EQ(lastUse(), now);
}

TEST_F(CgiCertificates, GuessingLocksTheRecordForTenMinutes) {
    const std::string certificate = server::StoreLocalCert("key=Ada;domain=games.example").value();
    const std::string forged = Forged(certificate);
    // Ten failures, 10 seconds apart, are plain refusals. The eleventh logs the lock, and the
    // twelfth, made while it holds, logs the same line again.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        now += 10;
        EXPECT_FALSE(server::VerifyLocalCert(forged));
    }
    EXPECT_THAT(TakeLog(), Not(HasSubstr("Temporarily disabling")));
    EXPECT_FALSE(server::VerifyLocalCert(forged));
    EXPECT_FALSE(server::VerifyLocalCert(forged));
    const std::string log = TakeLog();
    const std::string line = "Temporarily disabling login access to 'key=Ada;domain=games.example'\n";
    EXPECT_EQ(log, line + line);

    // At exactly 600 seconds the lock still holds, even for the right certificate. It ends at 601,
    // so the try at 600 has not prolonged it.
    now += 600;
    EXPECT_FALSE(server::VerifyLocalCert(certificate));
    now += 1;
    EXPECT_EQ(server::VerifyLocalCert(certificate), "key=Ada;domain=games.example");
    EXPECT_THAT(TakeLog(), HasSubstr("Logins to 'key=Ada;domain=games.example' resuming"));
}

TEST_F(CgiCertificates, FailuresFarApartNeverLockTheRecord) {
    const std::string certificate = server::StoreLocalCert("key=Ada;domain=games.example").value();
    const std::string forged = Forged(certificate);
    server::CgiCertRecord record;
    ASSERT_TRUE(record.ReadRecord(0));
    // The total starts at its largest value, where adding one would wrap it to 0. It has to stay
    // at UINT32_MAX through the failures that follow.
    record.failures = UINT32_MAX;
    ASSERT_TRUE(record.Save());
    for (int attempt = 1; attempt <= 10; ++attempt) {
        now += 10;
        EXPECT_FALSE(server::VerifyLocalCert(forged));
    }
    // This is the eleventh failure, the one that locks the record in the test above. A gap of 301
    // seconds starts the row again, so it counts as the first.
    now += 301;
    EXPECT_FALSE(server::VerifyLocalCert(forged));
    EXPECT_THAT(TakeLog(), Not(HasSubstr("Temporarily disabling")));
    ASSERT_TRUE(record.ReadRecord(0));
    EXPECT_EQ(record.failuresInARow, 1u);
    EXPECT_EQ(record.failures, UINT32_MAX);
    EXPECT_EQ(server::VerifyLocalCert(certificate), "key=Ada;domain=games.example");
}

TEST_F(CgiCertificates, ACertificationDomainIsTheHomeDomainForItsOwnHostsAndNoneForANameThatCouldBreakAHeader) {
    const std::string home = server::HomeCookieDomain();
    struct Case {
        std::string host;
        std::string expected;
    };
    // Hosts are compared in lower case. A host under the home domain gives that domain, and so
    // does the domain without its first character, but "x" put before the same letters is a domain
    // of its own. A semicolon or line break, which would add an attribute or a header to
    // Set-cookie, gives an empty text. The test uses cases[4] again below, so the order matters.
    const Case cases[] = {
        {"Play" + home, home},
        {home.substr(1), home},
        {"x" + home.substr(1), "x" + home.substr(1)},
        {"Games.Example", "games.example"},
        {"a.games.example; domain=evil.example", ""},
        {"a.games.example\nSet-cookie: admin=1", ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(server::CertificationDomain(test.host), test.expected) << test.host;
    }

    // Taken from the request, such a name leaves the cookies alone.
    Environment({{"SERVER_NAME", cases[4].host}, {"HTTP_COOKIE", "orvakcert=L000000010000000200000003"}});
    EXPECT_EQ(Run(true).page, "");
    EXPECT_THAT(TakeLog(), HasSubstr("Unable to determine certification domain\n"));
    std::string page;
    server::CgiLogout([&](std::string_view text) { page += text; }, std::nullopt, false, std::nullopt);
    EXPECT_THAT(page, Not(HasSubstr("Set-cookie")));
    EXPECT_THAT(page, HasSubstr("?login=1"));
}

TEST_F(CgiCertificates, ALogoutRevokesOnlyACertificateThatVerifies) {
    const std::string certificate = server::StoreLocalCert("key=Ada;domain=games.example").value();
    const auto logout = [&](const std::string& shown) {
        Environment({{"HTTP_COOKIE", "orvakcert=" + shown}, {"SERVER_NAME", "games.example"}});
        server::CgiLogout([](std::string_view) {}, std::nullopt, false, std::nullopt);
    };
    // A wrong certificate shown at a logout is a guess like any other.
    for (int attempt = 1; attempt <= 11; ++attempt) {
        now += 10;
        logout(Forged(certificate));
    }
    EXPECT_THAT(TakeLog(), HasSubstr("Temporarily disabling login access to 'key=Ada;domain=games.example'\n"));
    // The record is locked by now, so even the right certificate does not verify and the logout
    // leaves it in place. A revoked one would still be refused 601 seconds later.
    logout(certificate);
    now += 601;
    EXPECT_EQ(server::VerifyLocalCert(certificate), "key=Ada;domain=games.example");
}

TEST_F(CgiCertificates, LogoutRevokesTheCertificateAndSaysWhereToGo) {
    const std::string certificate = server::StoreLocalCert("key=Ada;domain=games.example").value();
    Environment({{"HTTP_COOKIE", "orvakcert=" + certificate}, {"SERVER_NAME", "games.example"}});
    std::string page;
    server::CgiLogout([&](std::string_view text) { page += text; }, "http://games.example/bye", true, std::nullopt);
    EXPECT_THAT(page, StartsWith("Set-cookie: orvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n"
                                 "Set-cookie: sorvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; path=/\n"));
    EXPECT_THAT(page, HasSubstr("?login=0;url=http%3a%2f%2fgames.example%2fbye;auto_reroute=1"));
    // Clearing the visitor's cookies is not all that a logout does: a copy of the certificate kept
    // elsewhere is refused as well.
    EXPECT_FALSE(server::VerifyLocalCert(certificate));
}

}  // namespace
}  // namespace orvak::test
