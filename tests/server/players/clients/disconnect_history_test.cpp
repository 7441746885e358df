#include "server/players/clients/disconnect_history.h"

#include <gmock/gmock.h>

#include <string>

namespace orvak::server {
namespace {

/// Time runs in steps of one guest.
NetworkProfileInfo Visit(uint32_t guest, uint32_t time, std::string address = "10.0.0.1") {
    return {.address = std::move(address),
            .key = "Guest-" + std::to_string(guest),
            .connection = "seeker",
            .disconnectTime = time,
            .bytesReceived = 10};
}

std::vector<NetworkProfileInfo> Listed(const DisconnectHistory& history) {
    std::vector<NetworkProfileInfo> listed;
    history.AppendTo(listed);
    return listed;
}

// A world that stays up meets a new guest at every visit; the list keeps the recent ones and not all that ever came.
TEST(DisconnectHistory, KeepsTheMostRecentlySeenAndForgetsTheRest) {
    constexpr uint32_t kGuests = 20000;
    DisconnectHistory history;
    history.Record(Visit(0, 0, "10.0.0.9"));
    for (uint32_t guest = 1; guest <= kGuests; ++guest) {
        history.Record(Visit(guest, guest));
        // An early guest who keeps coming back stays.
        if (guest % 100 == 0) history.Record(Visit(0, guest, "10.0.0.9"));
    }
    const std::vector<NetworkProfileInfo> listed = Listed(history);
    ASSERT_LE(listed.size(), DisconnectHistory::kMostEntries);
    ASSERT_GE(listed.size(), DisconnectHistory::kMostEntries / 2);

    const NetworkProfileInfo& newest = listed.back();
    EXPECT_EQ(std::tie(newest.key, newest.address, newest.connection, newest.disconnectTime),
              std::make_tuple("Guest-0", "10.0.0.9", "seeker", kGuests));
    EXPECT_EQ(newest.connections, 1 + kGuests / 100);
    EXPECT_EQ(newest.bytesReceived, 10 * (1 + kGuests / 100));
    EXPECT_EQ(listed[listed.size() - 2].key, "Guest-" + std::to_string(kGuests));
    // Least recently seen first, each with its own texts after the older ones were dropped.
    for (size_t index = 1; index + 1 < listed.size(); ++index) {
        EXPECT_EQ(listed[index].key, "Guest-" + std::to_string(listed[index].disconnectTime));
        EXPECT_LE(listed[index - 1].disconnectTime, listed[index].disconnectTime);
    }
}

}  // namespace
}  // namespace orvak::server
