#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "server/host/world_tick.h"
#include "support/stand_in_player.h"
#include "support/test_server.h"

namespace orvak::test {

/// A world that ticks only when the test says so, and whose procs may not fail unnoticed.
class HostedWorld : public testing::Test {
protected:
    void TearDown() override {
        host.CloseServer();
        for (const char* fault : {"runtime error", "BUG"}) EXPECT_THAT(host.log, Not(testing::HasSubstr(fault)));
    }

    static void Tick(int ticks = 1) {
        while (ticks-- > 0) server::ServerTick();
    }

    std::string TakeLog() { return std::exchange(host.log, {}); }

    TestServer host;
};

}  // namespace orvak::test
