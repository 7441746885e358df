#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "client/messages/dispatcher.h"
#include "client/messages/world_session.h"
#include "client/resources/resource_table.h"
#include "client/world/client_world.h"
#include "utils/scheduling/zalk_mutex.h"

namespace orvak {
class ZalkClient;
}

namespace orvak::client {

/// The client's one object: what a `ZalkClient` facade owns and every other part of the client reaches through
/// `TheClient()`. The facade's constructor makes it and its destructor frees it; while it lives, its `owner` is the
/// front end to call back.
///
/// Everything here belongs to the thread that drives the facade, except the profile, which any thread may add to.
class ZalkClientCore {
public:
    explicit ZalkClientCore(ZalkClient& owner);
    ~ZalkClientCore();
    ZalkClientCore(const ZalkClientCore&) = delete;
    ZalkClientCore& operator=(const ZalkClientCore&) = delete;

    ZalkClient& owner;
    MessageDispatcher dispatcher{*this};
    /// The client's copy of the world, its resources, and what the world's messages set for the connection.
    ClientWorld world;
    ResourceTable resources{world};
    WorldSession worldSession;
    /// Where the messages for the world go while a game connection is open; nothing otherwise.
    std::function<bool(const NetMsg&)> sendToWorld;

    /// Set when the front end has been told that the client is shutting down.
    bool shutdown = false;

    // What the world's session setup and view messages leave for the display.

    struct Session {
        std::string verbPanelTitle;  ///< Also the category of verbs that name none.
        uint32_t viewFlags = 0;
        uint8_t mapMode = 0;  ///< Bit 0: the world asks for the normal map.
        uint8_t sessionByte = 2;
        uint8_t extraByte = 0;
    };
    Session session;
    bool animating = true;
    bool profiling = false;

    /// Back to the values of a fresh session; the animation and profiling switches stay.
    void ClearSession() { session = {}; }

    // The profile: a total and a count for each category of work.

    static constexpr unsigned kProfileCategories = 15;
    struct Profile {
        std::array<uint64_t, kProfileCategories> totals{};
        std::array<uint32_t, kProfileCategories> counts{};
    };
    /// From any thread. A category beyond the last is ignored.
    void AddToProfile(unsigned category, uint64_t time);
    Profile ReadProfile();
    void ResetProfile();

private:
    ZalkMutex profileLock;
    Profile profile;
};

/// The core of the facade that exists, or null.
ZalkClientCore* TheClient();

}  // namespace orvak::client
