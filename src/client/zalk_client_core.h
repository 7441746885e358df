#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "client/client_tick.h"
#include "client/commands/client_script.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/command_queue.h"
#include "client/connection/game_connection.h"
#include "client/connection/key_list.h"
#include "client/connection/recent_connections.h"
#include "client/console/client_options.h"
#include "client/console/console.h"
#include "client/console/display_effects.h"
#include "client/display/list/map_display.h"
#include "client/display/particles/particle_sets.h"
#include "client/display/render/object_pictures.h"
#include "client/hosting/client_hosting.h"
#include "client/hub/client_hub_link.h"
#include "client/messages/dispatcher.h"
#include "client/messages/world_session.h"
#include "client/resources/resource_lookups.h"
#include "client/resources/resource_table.h"
#include "client/resources/web_resources.h"
#include "client/stat_panels.h"
#include "client/world/client_world.h"
#include "client/worlds_word.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/time_lib.h"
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
    ZalkClientCore(ZalkClient& owner, TimeLib& timers);
    ~ZalkClientCore();
    ZalkClientCore(const ZalkClientCore&) = delete;
    ZalkClientCore& operator=(const ZalkClientCore&) = delete;

    ZalkClient& owner;
    TimeLib& timers;

    // In the order in which they are built; each may use those before it.

    MessageDispatcher dispatcher{*this};
    /// The client's copy of the world, its resources, and what the world's messages set for the connection.
    ClientWorld world;
    ResourceTable resources{world};
    WebResources web{*this};
    ResourceLookups lookups{*this};
    WorldSession worldSession;
    /// Where the messages for the world go while a game connection is open; nothing otherwise.
    std::function<bool(const NetMsg&)> sendToWorld;
    CommandQueue commands{*this};
    KeyList keys;
    GameConnection connection{*this};
    RecentConnections recent;
    DisplayEffects effects;
    /// The main map's display lists.
    MapDisplay display{world};
    /// The particle sets of the movables, stepped as the map is drawn.
    ParticleSets particles;
    /// Ends the particle workers once no pass has come for `kParticleWorkersIdle`; every pass pushes it back.
    GlobalTimer particleWorkersIdle{timers};
    static constexpr std::chrono::milliseconds kParticleWorkersIdle{5};
    /// The pictures of single objects that the world and the front end ask for.
    ObjectPictures pictures{*this};
    Console console{*this};
    /// The stat and verb panels.
    KWStat stats{*this};
    CommandParsers parsers{*this};
    /// The aliases and macros of the loaded scripts; none before the first load.
    std::unique_ptr<ClientScript> script;
    /// The link to the hub, which connects when it is first asked something.
    LinkPtr<CWendaxClient> hub{new CWendaxClient(*this)};
    /// The world that the client runs itself, when its facade can.
    ClientHosting hosting{*this};
    ClientTick tick{*this};

    /// Brings the active particles to the client's time before a display build, while the front end cannot read them;
    /// false when there was no pass to make.
    bool StepParticles();
    /// After the build that followed a pass: lets go of the particle sets that have finished or gone from view.
    void SweepParticles() { particles.Sweep(world.time); }

    /// Back to the state of a client that has seen no world: what `InitClient`, `ClearClient` and a new connection
    /// do first.
    void ClearClientState();

    /// The boxes of the secondary map controls as the front end was last told them: left, top, right and bottom.
    std::map<std::string, std::array<uint16_t, 4>, std::less<>> reportedBoxes;
    /// The count of the controls' changes when the boxes were last reported: a report of what changed has nothing to
    /// tell while it stands.
    std::optional<uint64_t> reportedAt;

    /// Set when the front end has been told that the client is shutting down.
    bool shutdown = false;
    /// Raised while what the client does is a world's word, not the player's (`WorldsWord`, `kPlayerPowers`).
    uint32_t worldsWord = 0;

    // What the world's session setup and view messages leave for the display.

    struct Session {
        std::string verbPanelTitle;  ///< Also the category of verbs that name none.
        uint32_t viewFlags = 0;
        uint8_t mapMode = 0;  ///< Bit 0: the world asks for the normal map.
        uint8_t sessionByte = 2;
        uint8_t extraByte = 0;
        uint32_t worldVersion = 0;  ///< The world's compile version; 0 until its session setup.
        uint32_t movementMode = 0;  ///< The world movement mode bits of its session setup.
        uint16_t mouseProcs = 0;    ///< The `MouseProc`s that the world defines.
        uint8_t viewDirection = 1;  ///< North: the map is not turned.
        Cid lastHovered;            ///< Of the last mouse-over or mouse-move sent.
    };
    Session session;
    bool animating = true;
    bool profiling = false;

    /// The display effects and the glide rules that follow from them, after the player's choice or the world's
    /// session setup changed.
    void RecomputeEffects();

    /// Back to the values of a fresh session; the animation and profiling switches stay.
    void ClearSession() { session = {}; }

    // Addresses.

    /// An address typed or clicked; `followed` marks a link that a world offered.
    void OpenClientUrl(std::string_view text, bool followed);
    /// Connects to a parsed address.
    void OpenClientLink(const UrlParts& address);
    /// A resource file: its resources go into the cache, and the world file of the same name is opened.
    void ImportResourceAddress(UrlParts address, bool followed);
    /// After a login: the address becomes the last one and heads the recent list.
    void RecordRecentConnection();

    /// The category of verbs that name none: the verb panel's title, or none when the world gave it no title.
    std::optional<std::string> DefaultVerbCategory() const;

    /// A line for the world, typed while playing. False when it was not taken.
    bool ParseTypedCommand(std::string_view line, bool echo, bool promptOptional, bool skipBuiltins);
    /// Parses `text` as the command of `candidate` and asks for the arguments that it still lacks.
    void PromptCommandFor(std::string_view text, Cid candidate);

    // What the command road asks of the client's copy of the world.

    std::string PlayerName();
    uint32_t VerbFlags(uint32_t verbId);
    uint32_t ObjectAppearanceFlags(Cid object);
    Cid ObjectLocation(Cid object);
    /// The name that the player knows the object by: a world object's as the world query gives it, and the name of a
    /// built-in verb, a local key or a definition of the client script. Empty for an index of none, and for texts,
    /// which only the parser that holds them can name.
    std::string ObjectName(Cid object);
    /// Places the screen objects anew and tells the front end the box of every secondary map control they fill.
    void RefreshScreens();
    /// Tells the front end what each secondary map control shows: the box of cells that its screen objects fill. With
    /// `changedOnly`, only the boxes that differ from those told before.
    void ReportControlBoxes(bool changedOnly = false);
    /// Hands the front end the pointers of the client's look as they show now; with tile gliding the view glides at
    /// the look's glide size.
    void UpdateMousePointers();
    /// Empties what the map shows, when a connection ends or begins.
    void ClearWorldDisplay();
    /// A world older than native icons: icons are 32 by 32 again.
    void OldWorldIcons();

    /// The debug prompt's "profile" command, with the words after it.
    void RunProfileCommand(std::string_view words);
    /// Writes the main map's display list as JSON to a file of that name in the user's configuration folder.
    void SaveDisplayList(std::string_view fileName);
    /// Asks the world for its profile.
    void RequestServerProfile(std::optional<std::string_view> mode, bool clear);

    uint32_t RandomBelow(uint32_t bound);
    uint32_t TextHash(std::string_view text);

    ClientOptions options{*this};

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
