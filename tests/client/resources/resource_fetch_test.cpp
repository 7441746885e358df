/*
 * Starts a real world server and logs a guest's client in to it, to check which resource ids the
 * client asks for and what its cache holds afterwards. LogIn plays one whole session: it hooks the
 * outgoing messages, joins the world, pumps until both files are in, copies the cache's contents
 * and closes the client. The tests judge by the Login that it returns. Logins within one test
 * share a FreshUser, and with it the cache.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/test_server.h"
#include "utils/resources/cache.h"

// A guest's client fetches the files that a real world announces, and the next login finds them in the cache.

namespace orvak::test {
namespace {

constexpr const char* kWorld = R"(
/proc/ring()
	return list('bell.ogg', 'horn.ogg')
/mob/Login()
	..()
	src << "in"
)";

/// What one login saw: the resource ids that it asked the world for.
struct Login {
    std::vector<uint32_t> requested;
    bool arrived = false;
    std::vector<std::string> contents;  ///< Of the client's cache, by CRC.
};

Login LogIn(uint16_t port) {
    Login seen;
    RecordingClient front;
    client::ZalkClientCore& core = *front.Core();
    front.InitClient();
    // Sounds get no request from a client that supports graphics alone, and both files are sounds,
    // so the low eight effect bits are all set.
    core.effects.supported = 0xFF;
    // The hook below replaces this function and still has to pass every message on, so the former
    // one is copied first.
    const auto send = core.sendToWorld;
    core.sendToWorld = [&](const NetMsg& message) {
        if (message.type == MessageType::kResourcesRequest) {
            const auto request = DecodeMessage<to_server::ResourcesRequest>(message.Body());
            // Ids are appended across messages, so an id asked for twice shows up twice and fails
            // the comparison with {0, 1}.
            seen.requested.insert(seen.requested.end(), request->items.begin(), request->items.end());
        }
        return send(message);
    };
    front.GuestLogin();
    front.HandleLink("orvak://127.0.0.1:" + std::to_string(port));
    const bool in = PumpUntil([&] {
        return std::ranges::any_of(front.output,
                                   [](const std::string& text) { return text.find("in") != std::string::npos; });
    });
    EXPECT_TRUE(in) << front.debug;
    // The login's text may come before the files, so they get a wait of their own: two records,
    // neither of them still missing.
    EXPECT_TRUE(PumpUntil([&] {
        const client::ResourceTable& resources = core.resources;
        if (resources.Count() < 2) return false;
        for (uint32_t id = 0; id < resources.Count(); ++id) {
            if (resources.Get(id)->flags.Has(client::ResourceFlag::kMissing)) return false;
        }
        return true;
    })) << front.debug;
    Cache& cache = core.resources.MainCache();
    seen.arrived = core.resources.Wanted().empty() && cache.GetEntryCount() == 2;
    for (const CacheEntry* entry : cache.Entries()) {
        const std::optional<std::vector<uint8_t>> data = cache.ReadContents(*entry);
        // An entry that cannot be read counts as empty text, which matches neither file.
        seen.contents.emplace_back(data ? AsText(*data) : "");
    }
    front.CloseClient();
    return seen;
}

TEST(ResourceFetch, EachFileArrivesOnceAndTheNextLoginFindsItInTheCache) {
    FreshUser user;
    TestServer server;
    server.folder.Write("game/bell.ogg", "OggS bell");
    server.folder.Write("game/horn.ogg", "OggS horn");
    server.Start(kWorld, {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;

    const Login first = LogIn(static_cast<uint16_t>(server.GetServerPort()));
    EXPECT_EQ(first.requested, (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(first.arrived);

    const Login second = LogIn(static_cast<uint16_t>(server.GetServerPort()));
    // No request went out, yet arrived holds, so both files came from the cache that the first
    // login left.
    EXPECT_TRUE(second.requested.empty());
    EXPECT_TRUE(second.arrived);
}

// Files too big to come one by one come in a compressed batch, sounds enciphered on the way; they arrive whole.
TEST(ResourceFetch, LargeFilesArriveWholeInABatch) {
    FreshUser user;
    TestServer server;
    std::string bell = "OggS bell ";
    std::string horn = "OggS horn ";
    // Each file gets 10 + 3000 = 3010 bytes. The step of 7 gives horn another order of letters (a,
    // h, o, v, c), so swapped contents would be noticed.
    for (int index = 0; index < 3000; ++index) {
        bell += static_cast<char>('a' + index % 26);
        horn += static_cast<char>('a' + index * 7 % 26);
    }
    server.folder.Write("game/bell.ogg", bell);
    server.folder.Write("game/horn.ogg", horn);
    server.Start(kWorld, {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;

    const Login first = LogIn(static_cast<uint16_t>(server.GetServerPort()));
    EXPECT_TRUE(first.arrived);
    EXPECT_THAT(first.contents, testing::UnorderedElementsAre(bell, horn));
}

}  // namespace
}  // namespace orvak::test
