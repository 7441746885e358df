#include "client/connection/steam_requests.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "client/zalk_client_core.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/to_server.h"
#include "platform/processes/steam_library.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {

namespace {

using to_server::PlatformCallKind;

constexpr std::string_view kSteamTarget = "steam";
constexpr std::string_view kIdKey = "id";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kStatPrefix = "stat:";
constexpr std::string_view kAchievementPrefix = "achievement:";

/// Whole numbers up to this size are exact in a float; a larger stat goes to the world as its decimal text.
constexpr int32_t kLargestExactWhole = 16777216;
/// Unlock times are told from the start of 2000.
constexpr uint32_t kUnlockEpoch = 946684800;

constexpr size_t kTicketRoom = 1024;

/// The layouts of the two callbacks, packed by 4.
constexpr int kTicketResponseSize = 8;  ///< u32 ticket, i32 result.
constexpr int kStatsReceivedSize = 20;  ///< u64 game, i32 result, u64 user.
constexpr size_t kStatsResultOffset = 8;

/// As the world's message handlers answer: through the client's one way to the world.
template <typename Fields>
void SendToWorld(ZalkClientCore& client, Fields fields) {
    if (client.sendToWorld) client.sendToWorld(NetMsg(EncodeMessage(std::move(fields), client.connection.Format())));
}

template <typename Field>
Field FieldAt(const void* data, size_t offset) {
    Field field{};
    std::memcpy(&field, static_cast<const uint8_t*>(data) + offset, sizeof field);
    return field;
}

}  // namespace

/// What the world is told: a text or a number, once the request has been handled.
struct SteamRequests::Reply {
    bool handled = false;
    ValueTag tag = ValueTag::kString;
    std::string text;
    float number = 0;

    void Number(float value) {
        handled = true;
        tag = ValueTag::kNumber;
        number = value;
    }
    void Text(std::string value) {
        handled = true;
        tag = ValueTag::kString;
        text = std::move(value);
    }
};

/// One of the library's callbacks, registered only while requests wait for it.
class SteamRequests::Callback final : public platform::SteamCallback {
public:
    Callback(platform::SteamCallbackId which, int size, std::function<void(const void*)> onRun)
        : which(which), size(size), onRun(std::move(onRun)) {}
    ~Callback() { Stop(); }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    void Start() {
        if (std::exchange(registered, true)) return;
        platform::SteamRegisterCallback(*this, which);
    }
    void Stop() {
        if (std::exchange(registered, false)) platform::SteamUnregisterCallback(*this);
    }

    void Run(void* parameter) override { onRun(parameter); }
    void Run(void* parameter, bool, uint64_t) override { onRun(parameter); }
    int GetCallbackSizeBytes() override { return size; }

private:
    platform::SteamCallbackId which;
    int size;
    std::function<void(const void*)> onRun;
    bool registered = false;
};

SteamRequests::SteamRequests(ZalkClientCore& client)
    : client(client),
      ticketCallback(std::make_unique<Callback>(
          platform::SteamCallbackId::kAuthTicketResponse, kTicketResponseSize,
          [this](const void* data) { TicketAnswered(FieldAt<uint32_t>(data, 0), FieldAt<int32_t>(data, 4)); })),
      statsCallback(std::make_unique<Callback>(
          platform::SteamCallbackId::kUserStatsReceived, kStatsReceivedSize,
          [this](const void* data) { StatsAnswered(FieldAt<int32_t>(data, kStatsResultOffset)); })) {}

SteamRequests::~SteamRequests() {
    Reset();
}

void SteamRequests::Answer(const to_client::PlatformCall& call) {
    Run({.sets = call.sets,
         .id = call.request,
         .target = std::string(call.api),
         .key = std::string(call.name),
         .value = std::string(call.value)});
}

void SteamRequests::Cancel(uint32_t request) {
    if (std::ranges::any_of(waiting, [&](const Request& held) { return held.id == request; })) return;
    Send(request, Reply{});
}

void SteamRequests::Reset() {
    waiting.clear();
    ticketCallback->Stop();
    statsCallback->Stop();
    if (ticket != Progress::kNone && ticketHandle != 0) platform::SteamCancelAuthTicket(ticketHandle);
    ticket = Progress::kNone;
    ticketHandle = 0;
    ticketBytes.clear();
    if (stats == Progress::kAsked) stats = Progress::kNone;
}

void SteamRequests::Run(Request request) {
    Reply reply;
    if (request.target == kSteamTarget && platform::SteamApi() && !Decide(request, reply)) {
        waiting.push_back(std::move(request));
        ListenToSteam();
        return;
    }
    Send(request.id, reply);
}

bool SteamRequests::Decide(const Request& request, Reply& reply) {
    if (!request.sets && request.key == kIdKey) return AnswerId(request, reply);
    if (!request.sets && request.key == kNameKey) {
        if (std::string name = platform::SteamPersonaName(); !name.empty()) reply.Text(std::move(name));
        return true;
    }
    std::string_view name = request.key;
    const bool isStat = ConsumePrefix(name, kStatPrefix);
    if (!isStat && !ConsumePrefix(name, kAchievementPrefix)) return true;
    return AnswerStat(request, name, !isStat, reply);
}

bool SteamRequests::AnswerId(const Request& request, Reply& reply) {
    const uint64_t user = platform::SteamUserId();
    if (user == 0) return true;
    if (ticket == Progress::kNone) {
        ticketBytes.assign(kTicketRoom, 0);
        uint32_t needed = 0;
        ticketHandle =
            platform::SteamGetAuthSessionTicket(ticketBytes.data(), static_cast<int32_t>(ticketBytes.size()), &needed);
        if (ticketHandle == 0 && needed > ticketBytes.size()) {
            ticketBytes.assign(needed, 0);
            ticketHandle = platform::SteamGetAuthSessionTicket(ticketBytes.data(),
                                                               static_cast<int32_t>(ticketBytes.size()), &needed);
        }
        if (ticketHandle == 0) return true;
        ticketBytes.resize(std::min<size_t>(needed, ticketBytes.size()));
        ticket = Progress::kAsked;
    }
    if (ticket == Progress::kAsked) return false;
    if (ticket == Progress::kFailed) return true;
    SendToWorld(client, to_server::PlatformIdentity{
                            .target = request.target, .key = request.key, .user = user, .ticket = ticketBytes});
    reply.Text(std::to_string(user));
    return true;
}

bool SteamRequests::AnswerStat(const Request& request, std::string_view name, bool isAchievement, Reply& reply) {
    if (stats == Progress::kNone) {
        if (!platform::SteamRequestCurrentStats()) return true;
        stats = Progress::kAsked;
    }
    if (stats == Progress::kAsked) return false;
    if (stats == Progress::kFailed) return true;

    const std::string key(name);
    if (!request.sets && !isAchievement) {
        if (const std::optional<float> value = platform::SteamGetStatFloat(key)) {
            reply.Number(*value);
        } else if (const std::optional<int32_t> whole = platform::SteamGetStatInt(key)) {
            if (std::abs(static_cast<int64_t>(*whole)) <= kLargestExactWhole) {
                reply.Number(static_cast<float>(*whole));
            } else {
                reply.Text(std::to_string(*whole));
            }
        }
    } else if (!request.sets) {
        if (const std::optional<platform::SteamAchievementState> state = platform::SteamGetAchievement(key)) {
            const bool dated = state->achieved && state->unlockTime > kUnlockEpoch;
            reply.Number(dated ? static_cast<float>(state->unlockTime - kUnlockEpoch) : 0.0F);
        }
    } else if (!isAchievement) {
        const std::string& value = request.value;
        if (!value.empty() && std::isdigit(static_cast<unsigned char>(value.front()))) {
            const double number = std::strtod(value.c_str(), nullptr);
            if (platform::SteamSetStatFloat(key, static_cast<float>(number)) ||
                platform::SteamSetStatInt(key, static_cast<int32_t>(number))) {
                reply.Number(1);
            }
        }
    } else {
        const bool unlocks = std::strtol(request.value.c_str(), nullptr, 10) != 0;
        if (unlocks ? platform::SteamSetAchievement(key) : platform::SteamClearAchievement(key)) reply.Number(1);
    }
    return true;
}

void SteamRequests::Send(uint32_t request, const Reply& reply) {
    SendToWorld(client, to_server::PlatformAnswer{
                            .kind = reply.handled ? PlatformCallKind::kAnswer : PlatformCallKind::kUnhandled,
                            .request = request,
                            .tag = reply.tag,
                            .text = reply.text,
                            .number = reply.number});
}

void SteamRequests::ListenToSteam() {
    ticketCallback->Start();
    statsCallback->Start();
}

void SteamRequests::RunWaiting() {
    for (Request& request : std::exchange(waiting, {})) Run(std::move(request));
    // What failed is asked for afresh by the next request.
    if (ticket == Progress::kFailed) ticket = Progress::kNone;
    if (stats == Progress::kFailed) stats = Progress::kNone;
    if (waiting.empty()) {
        ticketCallback->Stop();
        statsCallback->Stop();
    }
}

void SteamRequests::TicketAnswered(uint32_t handle, int32_t result) {
    if (ticket != Progress::kAsked || handle != ticketHandle) return;
    ticket = result == platform::kSteamResultOk ? Progress::kReady : Progress::kFailed;
    RunWaiting();
}

void SteamRequests::StatsAnswered(int32_t result) {
    if (stats != Progress::kAsked) return;
    stats = result == platform::kSteamResultOk ? Progress::kReady : Progress::kFailed;
    RunWaiting();
}

}  // namespace orvak::client
