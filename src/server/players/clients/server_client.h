#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/protocol/wire_values.h"
#include "server/model/memory/id_set.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/value_bag.h"
#include "server/players/clients/client_link.h"
#include "server/players/clients/map_state.h"
#include "server/players/clients/queued_command.h"
#include "world_format/values/input_type.h"

namespace orvak::server {

enum class LoginState : uint8_t {
    kConnected = 0,
    kAwaitingKey = 1,  ///< The link has accepted the program's version.
    kLoggedIn = 2,
    kCgiRequest = 3,
    kAwaitingCertificate = 5,
    kCertified = 6,
};

/// A native client has none of these.
enum class ConnectionKind : uint8_t { kCgi = 0x1, kTelnet = 0x2, kWeb = 0x4, kHttp = 0x8, kWorldLink = 0x10 };

using ConnectionKinds = Flags<ConnectionKind>;

/// How far the Steam library has checked a Steam login's ticket. Only `kValid` is the login's own to rely on.
enum class SteamCheck : uint8_t {
    kNotAsked = 0,
    kChecking = 1,  ///< The library has the ticket, and its session with it is open.
    kValid = 255,
};

/// What the client's next update must carry.
enum class ClientUpdate : uint32_t {
    kStats = 0x1,
    kScreen = 0x2,
    kAppearance = 0x4,
    kImages = 0x8,
    kEye = 0x10,
    kPixelBounds = 0x20,
    kOffsets = 0x40,
    kViewBox = 0x80,
};

using ClientUpdates = Flags<ClientUpdate>;

/// Who is at the other end. It outlasts a reconnect and a reboot, and so holds nothing of the world's.
struct ClientConnection {
    ClientId index = kNoId;
    ClientLink* link = nullptr;  ///< Null once the client is being dropped.
    ConnectionKinds kindBits;
    std::string address;  ///< Dotted. Empty only for a link within this process.
    /// The program at the other end connected from 127.0.0.1 through a socket of the user that the world runs as, as
    /// the system told when the connection came. Another user's program on this machine is not the host's.
    bool ofHostsUser = false;
    int64_t connectTime = 0;

    uint32_t clientVersion = 0;
    uint32_t clientBuild = 0;
    std::optional<float> timezone;
    EffectFlags effects;

    std::string keyText;
    std::string medalsText;
    std::string computerIdText;
    uint32_t certNumber = 0;
    bool certified = false;
    /// The hub, the Steam library or the web server in front of a CGI request has vouched for the key in this login. A
    /// certificate that the program shows of its own, where no hub can check it, proves nothing, and nor does one kept
    /// from an earlier visit: all that the link carries of it is a 32-bit key, which a search finds.
    bool keyProven = false;
    bool closing = false;

    uint32_t idleBase = 0;  ///< Ticks of idleness from before a reconnect.
    uint32_t messageBudget = 0;
    uint64_t budgetClock = 0;  ///< When the budget was last refilled; 0 for never.
    uint64_t outputStamp = 0;  ///< Of the last output that counted it among its recipients.
};

/// In tiles, from zero; right and top lie outside.
struct TileBox {
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    int16_t top = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= bottom && y < top; }
    friend bool operator==(const TileBox&, const TileBox&) = default;
};

// The bits of `ClientView::perspective`: sight is taken from the eye, and the window stops at the map's edge.
inline constexpr uint8_t kEyePerspective = 0x1;
inline constexpr uint8_t kEdgePerspective = 0x2;

/// Where a client looks, and how much it sees.
struct ClientView {
    static constexpr TileBox kNoLimit{-1, -1, -1, -1};

    OwnedValue eye;
    OwnedValue virtualEye;
    OwnedValue sizeSetting;  ///< `client.view`.
    OwnedValue lazyEyeSetting;
    OwnedValue edgeLimitText;
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t lazyWidth = 0;  ///< 0 when the view follows the eye along this axis.
    uint8_t lazyHeight = 0;
    uint8_t perspective = 0;
    TileBox edgeLimit = kNoLimit;
    std::array<uint16_t, 4> margins{};  ///< How far screen objects reach beyond the left, bottom, right and top.

    // Worked out by `PrepareClientView`.
    TileBox window;
    TileBox pixelBounds = kNoLimit;
    int level = 0;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    bool followsPixelsX = false;
    bool followsPixelsY = false;

    bool wasEyeErased = false;
    AtomSets seen;
};

struct ClientStats {
    OwnedValue object;
    OwnedValue shownPanel;    ///< `client.statpanel`.
    OwnedValue currentPanel;  ///< The one that `stat()` writes to.
    bool isRefreshing = false;
    bool wasObjectErased = false;
    uint8_t panelSerial = 0;

    struct Line {
        OwnedValue name;
        OwnedValue value;
    };

    // As the last `Stat` left them.
    std::vector<OwnedValue> panels;
    std::vector<Line> lines;  ///< Of the shown panel.

    /// What the client was last sent of them.
    struct Sent {
        bool any = false;
        bool isObjectStale = false;
        bool isLocationStale = false;
        OwnedValue object;
        OwnedValue location;
        OwnedValue shownPanel;
        std::vector<OwnedValue> panels;
        struct Line {
            OwnedValue name;
            OwnedValue value;
            uint32_t appearance = kNoId;
            bool isStale = false;
        };
        std::vector<Line> lines;
    } sent;
};

/// The file that came announced with a world topic.
struct TopicFile {
    uint32_t crc = 0;
    uint32_t waitKey = kNoRequest;
    bool isPending = false;  ///< It has been asked for and has not arrived.
};

/// What a verb's argument or a prompt's answer may be.
struct ArgumentRule {
    InputTypes types;
    SourceKind source = SourceKind::kNone;
    uint8_t range = 0;
};

/// A prompt or alert that the player has yet to answer.
struct OpenQuestion {
    ArgumentRule rule;
    std::vector<OwnedValue> buttons;
    std::optional<Message> message;  ///< Sent again after an answer that will not do.
};

/// A key that a browser is to bind, and what it types then.
struct BrowserMacro {
    std::string key;
    std::string command;
    std::string set;
};

/// A browser's half of a client. The browser keeps what lies in it and frees it, by the call that it defines here.
struct WebClientState;
struct WorldLoginRound;
struct WebClientStateDeleter {
    void operator()(WebClientState* state) const;
};

/// One login. A reconnect starts it afresh.
struct ClientSession {
    uint64_t sessionSerial = 0;  ///< No other session of this process has had it.
    LoginState loginState = LoginState::kConnected;
    bool helloSeen = false;
    bool waitsForHost = false;        ///< After a reboot, until the world's host is back.
    bool asksWhetherFriend = false;   ///< The pager is to say whether its key is the host's friend.
    bool mayPresentPassword = false;  ///< What the request for its certificate said.
    bool hubBanned = false;
    bool recheckedHostBan = false;  ///< The hub's word that the host bans it has been checked once already.
    std::string webCertificate;     ///< What a browser showed, for the hub to check.
    std::string webOrigin;          ///< The page that a browser came from, as its link reports it.
    // While a browser plays, the hub is asked now and then whether its certificate still holds: when it was last
    // asked and last answered, in seconds of the wall clock; 0 before the first time.
    int64_t recheckAskedAt = 0;
    int64_t recheckAnsweredAt = 0;
    // A browser's hello: the address that its pages are to name as their base, and the text for their heads. Its
    // pages carry its token, a secret of its own, so that each browser gets its own; empty when none could be made.
    std::string webPageAddress;
    std::string webPageHead;
    std::string webPageToken;
    std::vector<BrowserMacro> webMacros;  ///< In the order of their sets.
    bool webPageSent = false;
    std::unique_ptr<WebClientState, WebClientStateDeleter> webState;
    bool inLogin = false;
    bool sessionStarted = false;  ///< Its `New` has been called.
    bool newDone = false;         ///< It has had a mob.
    /// While procs of the world's own login run for it (login.h).
    std::weak_ptr<WorldLoginRound> worldLogin;
    uint16_t keyStamp = 0;
    bool steamLogin = false;  ///< Its key named a Steam id, which only a ticket of the Steam library proves.
    uint64_t steamId = 0;
    SteamCheck steamCheck = SteamCheck::kNotAsked;
    std::optional<uint32_t> computerId;
    std::string displayKey;   ///< The key that it logged in with.
    OwnedValue connectTopic;  ///< The text that `New` is given, or null for none.
    OwnedValue ckey;

    OwnedValue mob;
    OwnedValue cgiObject;
    OwnedValue preloadRsc;
    OwnedValue commandText;
    OwnedValue commandPrompt;
    OwnedValue defaultVerbCategory;
    uint32_t tickMilliseconds = 0;  ///< 0 for the world's.
    std::optional<uint16_t> controlFreak;
    uint8_t dir = kNorth;
    bool showBanner = true;
    bool showMap = true;
    bool showVerbPanel = true;
    bool showPopupMenus = true;
    bool macroMode = false;
    uint16_t playEffects = 0;
    uint8_t updateSpacing = 1;

    ClientView view;
    ClientStats stats;
    ClientMapState map;
    ClientUpdates updateFlags{ClientUpdate::kStats, ClientUpdate::kScreen, ClientUpdate::kViewBox};

    uint32_t lastActiveTick = 0;
    uint32_t announcedResources = 0;
    std::unordered_set<ProcId> knownVerbs;
    std::vector<OwnedValue> hoverArgs;  ///< Of the last `MouseEntered`, the object first.

    /// What the server has named to the client, kept alive so that the client can name it back.
    struct HeldValue {
        OwnedValue value;
        uint32_t tick = 0;
    };
    std::vector<HeldValue> heldValues;

    std::unordered_map<uint32_t, OpenQuestion> questions;  ///< By request id.
    /// The requests of its program that the world has withdrawn. The program answers such a request as asked and
    /// then as withdrawn, and both answers are dropped. Ids are the places of reply waits, so the set stays small.
    std::unordered_set<uint32_t> withdrawnRequests;

    std::deque<QueuedCommand> commandQueue;
    std::optional<uint32_t> commandTick;  ///< When the last command that counts ran.

    std::optional<TopicFile> topicFile;
    bool topicIsPing = false;
    /// Its world hello showed the secret of the world that started this one, whose topics it may then pass on.
    bool speaksForMaster = false;
    /// It has named the master's address without that; it is told of once.
    bool claimedMaster = false;
    std::string topicKey;  ///< The key that the asking world's host goes by; it carries no rights.
};

/// Calls `visit(OwnedValue&)` for every place of the session that can hold an object. It may change the session.
template <typename Visit>
void VisitSessionValues(ClientSession& session, Visit visit) {
    for (OwnedValue* slot :
         {&session.mob, &session.cgiObject, &session.preloadRsc, &session.view.eye, &session.view.virtualEye,
          &session.view.sizeSetting, &session.view.lazyEyeSetting, &session.stats.object}) {
        visit(*slot);
    }
    for (size_t index = 0; index < session.hoverArgs.size(); ++index) visit(session.hoverArgs[index]);
    for (size_t index = 0; index < session.heldValues.size(); ++index) visit(session.heldValues[index].value);
    for (size_t index = 0; index < session.stats.lines.size(); ++index) visit(session.stats.lines[index].value);

    // What the client was told of goes stale when its value changes under it, so that the client is told again.
    ClientStats::Sent& sent = session.stats.sent;
    const auto visitSent = [&](OwnedValue& slot, bool& isStale) {
        const Value before = slot.Get();
        visit(slot);
        isStale |= slot.Get() != before;
    };
    visitSent(sent.object, sent.isObjectStale);
    visitSent(sent.location, sent.isLocationStale);
    for (size_t index = 0; index < sent.lines.size(); ++index)
        visitSent(sent.lines[index].value, sent.lines[index].isStale);
    for (QueuedCommand& command : session.commandQueue) {
        visit(command.target);
        for (QueuedArgument& argument : command.arguments) visit(argument.value);
    }

    // What the map pass keeps: an entry that loses its object goes from the client's screen by its place.
    for (ClientMapState::AfterUpdate& queued : session.map.afterUpdate) {
        for (size_t index = 0; index < queued.held.size(); ++index) visit(queued.held[index]);
    }
    for (size_t index = 0; index < session.map.screen.size(); ++index) visit(session.map.screen[index].object);
}

/// A connection that the world has accepted. Whatever runs script code or sends a goodbye may destroy it: hold its
/// index across such a call, and ask `GetServerClient` again.
struct ServerClient : ClientRecord, ClientConnection, ClientSession {
    ValueBag screen;
    ValueBag images;
    ValueBag knownAppearances;  ///< Those whose definitions it has.

    Value AsValue() const { return {ValueTag::kClient, index}; }
    bool IsLoggedIn() const { return loginState == LoginState::kLoggedIn; }
    bool IsNative() const { return kindBits.IsEmpty(); }
    /// Whether scripts can name it, which they can from its login to its logout.
    bool IsInWorld() const { return world.clients.Find(index) != nullptr; }
    /// Whether its program has windows, sounds and files to be asked about.
    bool AnswersRequests() const { return kindBits.Without(ConnectionKind::kWeb).IsEmpty(); }
    Mob* GetMobRecord() const { return GetMob(IdIfType(mob.Get(), ValueTag::kMob)); }
    StringId Ckey() const { return IdIfType(ckey.Get(), ValueTag::kString); }
};

}  // namespace orvak::server
