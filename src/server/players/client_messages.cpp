// The road of a client's messages: by its login state, past its budget, to a handler.

#include "server/players/client_messages.h"

#include <algorithm>
#include <set>

#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/map/locations.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_requests.h"
#include "server/players/commands/client_values.h"
#include "server/players/commands/debug_pages.h"
#include "server/players/commands/topics.h"
#include "server/players/commands/verb_commands.h"
#include "server/players/logins/login.h"
#include "server/players/logins/login_certificates.h"
#include "server/players/output/appearance_definitions.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/file_sending.h"
#include "server/players/output/resource_batches.h"
#include "server/players/view/client_view.h"
#include "server/players/view/shown_objects.h"
#include "server/players/view/stat_panels.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

using namespace to_server;

constexpr uint32_t kMessagesPerTick = 250;
// Six ticks' worth at 250 a tick, so a long silence cannot save up an unlimited burst.
constexpr uint32_t kLargestBudget = 1500;
constexpr int32_t kRebootByAdmin = 0;

// Replaces the budget, rather than adding to it, whenever the world's clock has moved since the
// last refill. With a 50 ms tick, 100 ms earn 250 * 100 / 50 = 500 messages; 10 ms earn 50, raised
// to 250; a full second earns 5000, cut to 1500. What was left unspent is lost.
void RefillMessageBudget(ServerClient& client) {
    // The added 1 keeps the clock from being 0, which in budgetClock means that no refill has
    // happened yet.
    const uint64_t clock = static_cast<uint64_t>(world.milliseconds) + 1;
    // Within one reading of the clock the budget is only spent, so messages that come together
    // share it.
    if (clock == client.budgetClock) return;
    // A first refill counts no elapsed time and so gets the minimum of 250 from the clamp below.
    const uint64_t elapsed = client.budgetClock == 0 ? 0 : clock - client.budgetClock;
    // The client's own tick length goes before the world's. The max below keeps a length of 0 in
    // both from dividing by zero.
    const uint32_t tick = client.tickMilliseconds != 0 ? client.tickMilliseconds : world.settings.tickMilliseconds;
    const uint64_t earned = kMessagesPerTick * elapsed / std::max(tick, 1u);
    client.budgetClock = clock;
    client.messageBudget = static_cast<uint32_t>(std::clamp<uint64_t>(earned, kMessagesPerTick, kLargestBudget));
}

// Nothing is to be done, but the type still needs a route, since a message without one is
// rejected.
void Ignore(ServerClient&, const Pong&) {}

void EchoPing(ServerClient& client, const Ping& ping) {
    SendToClient(client, to_client::Pong{ping.bytes});
}

void EchoMapUpdateAck(ServerClient& client, const MapUpdateAck&) {
    SendToClient(client, to_client::MapUpdateAck{});
}

void StartSession(ServerClient& client, const ResourcesReady&) {
    StartClientSession(client.index);
}

void StartOver(ServerClient& client, const Reconnect&) {
    ResetClientForReconnect(client.index);
}

void SendGroupList(ServerClient& client, const PlayStarted&) {
    world.viewers->SendGroupList(IdIfType(client.mob.Get(), ValueTag::kMob));
}

// A request from anyone but an admin is passed over without an answer, though it has already been
// charged to the budget.
void RebootForAdmin(ServerClient& client, const RebootRequest&) {
    if (ClientIsAdmin(client)) CallWorldReboot(kRebootByAdmin, client.mob.Get());
}

void SendStatus(ServerClient& client, const StatusRequest&) {
    SendStatusPage(client);
}

void ForgetView(ServerClient& client, const ForgetAreas&) {
    ForgetClientView(client);
}

void StorePlayEffects(ServerClient& client, const PlayEffects& effects) {
    client.playEffects = effects.value;
}

void StoreUpdateSpacing(ServerClient& client, const UpdateSpacing& spacing) {
    // Clamped before the cast so that it cannot wrap: 0 becomes 1, and anything above 255 stays at
    // 255.
    client.updateSpacing = static_cast<uint8_t>(std::clamp<int>(spacing.value, 1, UINT8_MAX));
}

void StoreEffects(ServerClient& client, const EffectsChanged& effects) {
    // The exchange stores the new flags and returns the old ones, so what remains is only what was
    // off before and is on now. Sending the same flags twice turns nothing on.
    const EffectFlags turnedOn = effects.value.Without(std::exchange(client.effects, effects.value));
    if (!turnedOn.Has(EffectFlag::kGraphics)) return;
    // Only graphics going from off to on gets here. The remembered view is dropped before the
    // empty map update is sent.
    ForgetClientView(client);
    SendToClient(client, to_client::EmptyMapUpdate{});
}

void RunClientTopic(ServerClient& client, const ClientTopic& topic) {
    CallClientTopic(client, WithoutTopicMark(topic.value));
}

// The request holds a bare id. Its kind comes from the route table, so one handler serves mobs and
// objs.
template <typename Request, ValueTag kKind>
void AnswerAtomRequest(ServerClient& client, const Request& request) {
    SendAtomAppearance(client, {kKind, request.value});
}

template <typename Request, ValueTag kKind>
void AnswerAtomsRequest(ServerClient& client, const Request& request) {
    // Each send may drop the client, so the ticket is asked again before every id. Once the client
    // is gone, the remaining ids do nothing.
    const ClientTicket ticket(client);
    for (const uint32_t id : request.items) {
        if (ServerClient* present = ticket.Find()) SendAtomAppearance(*present, {kKind, id});
    }
}

void ResendDefinition(ServerClient& client, const AppearanceRequest& request) {
    SendAppearance(client.index, request.value, true);
}

void ResendDefinitions(ServerClient& client, const AppearancesRequest& request) {
    const ClientTicket ticket(client);
    for (const AppearanceId id : request.items) {
        // The ticket is checked before client.index is read, since the reference may not outlive
        // an earlier send.
        if (ticket.Find()) SendAppearance(client.index, id, true);
    }
}

void ForgetDefinitions(ServerClient& client, const AppearanceRelease& release) {
    for (const AppearanceId id : release.items) ForgetAppearance(client, id);
}

/// The world's code lies in id arrays too, and is none of a client's business.
bool IsListOfAppearances(std::span<const uint32_t> ids) {
    // GetAppearance serves as the test, so a single id that is no appearance disqualifies the
    // whole array. An empty array is refused explicitly, because all_of would accept it.
    return !ids.empty() && std::ranges::all_of(ids, GetAppearance);
}

void SendIdArrays(ServerClient& client, const IdArraysRequest& request) {
    const ClientTicket ticket(client);
    for (const IdArrayId id : request.items) {
        // Copied out so that the ids stay put while the sends below run.
        const std::vector<uint32_t> items(IdArrayItems(id).begin(), IdArrayItems(id).end());
        // A refused array gets no answer at all, and the request goes on with the next one.
        if (!IsListOfAppearances(items)) continue;
        // The definitions go out ahead of the array, so that the client has been sent each
        // appearance before it reads the list that names it.
        for (const AppearanceId item : items) {
            if (ticket.Find()) SendAppearance(client.index, item);
        }
        if (ServerClient* present = ticket.Find()) SendToClient(*present, to_client::IdArrayItems{id, items});
    }
}

void SendVerbDefinitions(ServerClient& client, const VerbsRequest& request) {
    for (const VerbNumber verb : request.items) SendVerbDefinition(client, verb.id);
}

void SendResources(ServerClient& client, const ResourcesRequest& request) {
    SendRequestedResources(client, request.items);
}

// Gives one entry for each name, in the order asked. The entries borrow their text from the
// request, so the answer has to be sent before this returns.
void SendResourceIds(ServerClient& client, const ResourceNames& request) {
    to_client::ResourceNames answer;
    for (const std::string_view name : request.items)
        answer.items.push_back({name, world.resources->FindIdByName(name)});
    SendToClient(client, std::move(answer));
}

void ChooseStatObject(ServerClient& client, const StatObject& choice) {
    SetClientStatObject(client, ValueFromClientRef(client, choice.value));
}

// Steps from the object now shown in the stat panels to the place that holds it. An object without
// a location stays chosen.
void ChooseStatLocation(ServerClient& client, const StatLocation&) {
    const Value location = GetValueLoc(client.stats.object.Get());
    if (ValueIsTrue(location)) SetClientStatObject(client, location);
}

// Chooses a panel by name, or by index when the name is empty. With three panels, an unknown name
// gives index 3, the end of the list, and an index of 7 is out of range too; both fall back to the
// verbs panel.
void ChooseStatPanel(ServerClient& client, const StatPanel& choice) {
    const std::vector<OwnedValue>& panels = client.stats.panels;
    const auto idOf = [](const OwnedValue& panel) { return IdIfType(panel.Get(), ValueTag::kString); };
    const auto named =
        std::ranges::find(panels, choice.name, [&](const auto& panel) { return StringText(idOf(panel)); });
    const size_t index = choice.name.empty() ? choice.index : static_cast<size_t>(named - panels.begin());

    // Setting the panel may end the client, so the ticket is taken beforehand and the refresh
    // starts only if the client is still there.
    const ClientTicket ticket(client);
    client.stats.panelSerial = choice.serial;
    SetClientStatPanel(client, index < panels.size() ? idOf(panels[index]) : FixedName::kVerbs);
    if (ticket.Find()) StartStatRefresh(client);
}

// Any request type not listed here counts as completing, so a new lookup message must be added to
// the condition.
template <MessageType kType>
constexpr NamePurpose kPurposeOf =
    kType == MessageType::kWorldLookup || kType == MessageType::kLookup || kType == MessageType::kPromptLookup
        ? NamePurpose::kMatching
        : NamePurpose::kCompleting;

// A lookup and its completion share this handler; the request's type alone decides the purpose.
// The two templates below work the same way.
template <typename Request>
void FindInWorld(ServerClient& client, const Request& request) {
    AnswerTypedName(client, request.text, request.types, kWorldContents, kPurposeOf<Request::kType>);
}

template <typename Request>
void FindForArgument(ServerClient& client, const Request& request) {
    AnswerArgumentName(client, request.verb, request.source, request.arguments, request.text,
                       kPurposeOf<Request::kType>);
}

template <typename Request>
void FindForPrompt(ServerClient& client, const Request& request) {
    AnswerPromptName(client, request.request, request.text, kPurposeOf<Request::kType>);
}

// Separate bits, so that a route can carry both. Follow takes the budget before the handler runs
// and records the activity after it.
enum class Charge : uint8_t {
    kBudget = 0x1,    ///< It can make the server work hard.
    kActivity = 0x2,  ///< It shows that the player is there.
};

constexpr Flags<Charge> kAction{Charge::kBudget, Charge::kActivity};

// The handlers take different message types, so each is wrapped in a function of one common
// signature to fit in a single table. The wrapper returns false only when the body could not be
// decoded, not when a handler declines a request.
struct Route {
    MessageType type;
    bool (*decodeAndHandle)(ServerClient&, ByteView body);
    Flags<Charge> charges;
};

// Has no body because it is never called: it serves only inside decltype, where the compiler
// deduces the message type from the handler's second parameter.
template <typename Fields>
Fields FieldsOfHandler(void (*)(ServerClient&, const Fields&));

// Builds a route from the handler alone. The message type is taken from the fields that the
// handler accepts, so a row cannot pair a handler with the wrong type.
template <auto kHandler>
constexpr Route To(Flags<Charge> charges = {}) {
    using Fields = decltype(FieldsOfHandler(kHandler));
    // The handler is a template argument and not a capture, which is what lets this lambda become
    // a plain function pointer.
    const auto decodeAndHandle = [](ServerClient& client, ByteView body) {
        const std::optional<Fields> fields = DecodeMessage<Fields>(body, WorldWireFormat());
        if (fields) kHandler(client, *fields);
        return fields.has_value();
    };
    return {Fields::kType, decodeAndHandle, charges};
}

// What a logged-in client may send; any other type is rejected. The search takes the first match,
// so a type listed twice would reach only its first handler. Routes without a charge neither spend
// the budget nor count as the player being active.
constexpr Route kPlayerRoutes[] = {
    To<RunClientCommand>(kAction),
    To<RunTextLine>(kAction),
    To<RunClientTopic>(kAction),

    To<FindInWorld<WorldLookup>>(Charge::kBudget),
    To<FindInWorld<WorldCompletion>>(kAction),
    To<FindForArgument<ArgumentLookup>>(Charge::kBudget),
    To<FindForArgument<ArgumentCompletion>>(Charge::kBudget),
    To<FindForPrompt<PromptLookup>>(Charge::kBudget),
    To<FindForPrompt<PromptCompletion>>(Charge::kBudget),

    To<TakePromptAnswer>(),
    To<TakeAlertAnswer>(),
    To<TakeWindowAnswer>(),
    To<TakePageStatus>(),
    To<TakeFileReceipt>(),
    To<TakeTextMeasure>(),
    To<TakeSoundReport>(),
    To<TakeRendering>(),
    To<TakePlatformAnswer>(),

    To<StartSession>(),
    To<StartOver>(),
    To<SendGroupList>(),
    To<RebootForAdmin>(Charge::kBudget),
    To<SendStatus>(Charge::kBudget),
    To<SendProcProfile>(Charge::kBudget),
    To<EchoPing>(Charge::kBudget),
    To<Ignore>(),
    To<EchoMapUpdateAck>(Charge::kBudget),
    To<ForgetView>(),
    To<StorePlayEffects>(),
    To<StoreUpdateSpacing>(),
    To<StoreEffects>(),

    To<ChooseStatObject>(),
    To<ChooseStatLocation>(),
    To<ChooseStatPanel>(Charge::kBudget),

    To<AnswerAtomRequest<MobRequest, ValueTag::kMob>>(),
    To<AnswerAtomRequest<ObjRequest, ValueTag::kObj>>(),
    To<AnswerAtomsRequest<MobsRequest, ValueTag::kMob>>(),
    To<AnswerAtomsRequest<ObjsRequest, ValueTag::kObj>>(),
    To<AnswerAtomsRequest<AreasRequest, ValueTag::kArea>>(),
    To<ResendDefinition>(),
    To<ResendDefinitions>(),
    To<ForgetDefinitions>(),
    To<SendIdArrays>(),
    To<SendVerbDefinitions>(),
    To<SendResources>(),
    To<SendResourceIds>(),
};

// Runs one message in a fixed order: charge, settle in, decode and handle, then record activity.
// The budget comes first so that a client that has used it up costs no decoding.
void Follow(const Route& route, ServerClient& client, MessageView message) {
    // Copied now because the handler may drop the client, and the rejection below needs the index.
    const ClientId index = client.index;
    if (route.charges.Has(Charge::kBudget) && !ConsumeMessageBudget(client)) return KillClient(index);
    const ClientTicket ticket(client);
    // A player who acts is in the world, whether or not the world's own login ever ends. An answer to that login does
    // not count: a stranger could answer nothing at its prompt. It is let in before it acts, since acting may end it.
    if (route.charges.Has(Charge::kActivity) && client.link) client.link->SettledIn();
    if (!route.decodeAndHandle(client, message.body)) return RejectUnexpectedMessage(index, message);
    // Reached only when the body decoded. The handler may have dropped the client, so the ticket
    // is checked before its fields are written.
    if (route.charges.Has(Charge::kActivity) && ticket.Find()) {
        client.lastActiveTick = world.ticks;
        client.idleBase = 0;
    }
}

// A type without a route and a body that does not decode end in the same rejection.
void DispatchClientMessage(ServerClient& client, MessageView message) {
    const auto route = std::ranges::find(kPlayerRoutes, message.type, &Route::type);
    route == std::end(kPlayerRoutes) ? RejectUnexpectedMessage(client.index, message) : Follow(*route, client, message);
}

// Serves clients that have connected but not begun to log in. The two routes are built without
// charges, so Follow takes no budget and records no activity for them. Any other message is
// ignored, unless it is a probe or the client has given no version, which drops the client.
void RouteStrangersMessage(ServerClient& client, MessageView message) {
    if (message.type == MessageType::kWorldTopic) return Follow(To<HandleWorldTopic>(), client, message);
    if (message.type == MessageType::kPlatformCall) return Follow(To<TakePlatformAnswer>(), client, message);
    // A player's program may have sent this before it heard that the world had rebooted.
    if (client.clientVersion == 0 || message.type == MessageType::kProbe) DropServerClient(client.index);
}

}  // namespace

bool ConsumeMessageBudget(ServerClient& client) {
    RefillMessageBudget(client);
    // The count drops before the test, so a fresh budget of 250 lets 249 messages through and
    // refuses the 250th.
    return --client.messageBudget != 0;
}

bool HasMessageBudgetFor(ServerClient& client, size_t count) {
    // A refill for nothing would start the next one's count of ticks afresh.
    if (count == 0) return true;
    RefillMessageBudget(client);
    // Strictly less, to agree with ConsumeMessageBudget: with 250 left, 249 messages fit and 250
    // do not.
    return count < client.messageBudget;
}

void RouteClientMessage(MessageView message, ClientId index) {
    ServerClient* client = GetServerClient(index);
    // A message for a client that is gone or closing, or for a world that is not running, is
    // dropped silently.
    if (!client || client->closing || !IsWorldRunning()) return;
    // Handled ahead of the switch, so a certificate is taken in every login state.
    if (message.type == MessageType::kCertificate) return HandleLoginCertificate(index, message.body);
    switch (client->loginState) {
        case LoginState::kConnected: return RouteStrangersMessage(*client, message);
        case LoginState::kAwaitingKey:
            // Only the key is accepted at this point; anything else ends the connection.
            return message.type == MessageType::kKey ? HandleKeyMessage(index, message.body) : DropServerClient(index);
        case LoginState::kLoggedIn: return DispatchClientMessage(*client, message);
        // In the remaining login states messages are ignored and the client is kept.
        default: return;
    }
}

}  // namespace orvak::server
