#include "platform/io/resolver.h"

#include <gmock/gmock.h>

#include <chrono>

namespace orvak::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ResolveNumericBy, GivesTheFirstAddressInNumbersOrNothing) {
    EXPECT_THAT(ResolveNumericBy("localhost", Clock::now() + 5s),
                testing::Optional(testing::AnyOf("127.0.0.1", "::1")));
    EXPECT_EQ(ResolveNumericBy("127.0.0.2", Clock::now() + 5s), "127.0.0.2");
    EXPECT_EQ(ResolveNumericBy("nothing.invalid", Clock::now() + 5s), std::nullopt);
    // A deadline that has passed gives up before any answer can come.
    EXPECT_EQ(ResolveNumericBy("localhost", Clock::now() - 1s), std::nullopt);
}

}  // namespace
}  // namespace orvak::platform
