#include <crypt.h>
#include <gmock/gmock.h>

#include <string>

#include "net/keys/passwords.h"
#include "support/shell.h"
#include "support/temp_folder.h"
#include "utils/files/files.h"

namespace orvak {
namespace {

using enum PwordCryptLevel;

// The levels are what the system's own tools make of the same text: the salted Unix hash as crypt() makes it with
// the salt that the hash begins with, and the digest as md5sum prints it for the plain text followed by that hash.
TEST(PasswordLevels, AgreeWithTheSystemsCryptAndMd5sum) {
    test::TempFolder folder;
    for (const std::string password : {"secret", "a", "Twelve chars", "ünïcode-pässwörd", "8chars!!and more"}) {
        const std::string hashed = PwordCrypt(password, kPlain, kCrypt).value();
        crypt_data data{};
        const char* system = crypt_r(password.c_str(), hashed.c_str(), &data);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(hashed, system) << password;

        const std::string path = folder.Path("text");
        ASSERT_TRUE(WriteWholeFile(path, password + hashed));
        const test::ShellResult sum = test::RunShell("md5sum '" + path + "'");
        ASSERT_EQ(sum.exitCode, 0);
        EXPECT_EQ(PwordCrypt(password, kPlain, kDigest).value(), sum.output.substr(0, 32)) << password;
    }
}

}  // namespace
}  // namespace orvak
