#include "server/host/steam_data.h"

#include <algorithm>
#include <cstring>

#include "api/zalk_server.h"
#include "server/builtins/icons/icon_store.h"
#include "server/builtins/methods/steam_reads.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/players/clients/server_client.h"
#include "server/players/commands/steam_requests.h"
#include "server/players/logins/login_certificates.h"
#include "server/procs/reply_waits.h"

namespace orvak {

uint8_t steam_available = 0;
uint8_t steam_enabled = 0;

SteamLibraryState& SteamLibrary() {
    static SteamLibraryState state;
    return state;
}

void SteamLibraryState::Check() {
    if (std::exchange(checked, true)) return;
    available = platform::SteamLibraryAvailable();
    if (!available) started = false;
    Publish();
}

bool SteamLibraryState::Start() {
    if (started) return true;
    Check();
    if (!available || !platform::SteamLibraryInit()) return false;
    started = true;
    Publish();
    return true;
}

void SteamLibraryState::Forget() {
    platform::ForgetSteamLibrary();
    checked = available = started = false;
    Publish();
}

void SteamLibraryState::Publish() const {
    steam_available = available;
    steam_enabled = started;
}

bool SteamAvailableCheck() {
    SteamLibrary().Check();
    return SteamLibrary().IsAvailable();
}

}  // namespace orvak

namespace orvak::server {
namespace {

constexpr size_t kTicketRoom = 1024;
constexpr int kMostPasses = 10;
constexpr uint32_t kLargestIconSide = 65535;

constexpr std::string_view kSteamService = "steam";
constexpr std::string_view kAchievementsCommand = "achievements";
constexpr std::string_view kAchievementCommand = "achievement-data:";
constexpr std::string_view kIdCommand = "id";

// The display attributes of an achievement, as the library names them.
constexpr const char* kNameAttribute = "name";
constexpr const char* kDescriptionAttribute = "desc";
constexpr const char* kHiddenAttribute = "hidden";
constexpr std::string_view kIsHidden = "1";

// Where the fields of the callbacks' data lie.
constexpr size_t kValidatedUserAt = 0, kValidatedResponseAt = 8, kValidatedDataSize = 20;
constexpr size_t kTicketHandleAt = 0, kTicketResultAt = 4, kTicketDataSize = 8;
constexpr size_t kStatsResultAt = 8, kStatsDataSize = 20;
constexpr size_t kIconNameAt = 8, kIconNameSize = 128, kIconImageAt = 140, kIconDataSize = 144;

template <typename Field>
Field ReadField(const uint8_t* data, size_t offset) {
    Field field;
    std::memcpy(&field, data + offset, sizeof field);
    return field;
}

}  // namespace

class SteamData::Callback final : public platform::SteamCallback {
public:
    Callback(SteamData& owner, platform::SteamCallbackId which) : owner(owner), which(which) {}

    void Run(void* parameter) override {
        const auto* data = static_cast<const uint8_t*>(parameter);
        switch (which) {
            case platform::SteamCallbackId::kValidateAuthTicket: return owner.OnTicketValidated(data);
            case platform::SteamCallbackId::kAuthTicketResponse: return owner.OnTicketResponse(data);
            case platform::SteamCallbackId::kUserStatsReceived: return owner.OnStatsReceived(data);
            case platform::SteamCallbackId::kAchievementIconFetched: return owner.OnIconFetched(data);
        }
    }
    void Run(void* parameter, bool, uint64_t) override { Run(parameter); }
    int GetCallbackSizeBytes() override {
        switch (which) {
            case platform::SteamCallbackId::kValidateAuthTicket: return kValidatedDataSize;
            case platform::SteamCallbackId::kAuthTicketResponse: return kTicketDataSize;
            case platform::SteamCallbackId::kUserStatsReceived: return kStatsDataSize;
            case platform::SteamCallbackId::kAchievementIconFetched: return kIconDataSize;
        }
        return 0;
    }

    SteamData& owner;
    const platform::SteamCallbackId which;
};

SteamData::SteamData(SteamRole role, RequestHandler handler) : role(role), handler(std::move(handler)) {}

SteamData::~SteamData() {
    Reset();
    UnregisterAll();
}

void SteamData::Reset() {
    CancelAuthTicket();
    if (statsState == StatsState::kReceived) platform::SteamStoreStats();
    statsState = StatsState::kNotRequested;
    processing = Processing::kIdle;
    requests.clear();
    achievements.clear();
}

void SteamData::Tick() {
    if (!SteamLibrary().Start()) return;
    platform::SteamRunCallbacks();
    if (!requests.empty()) ProcessRequests();
}

void SteamData::Register(platform::SteamCallbackId id) {
    if (!platform::SteamApi()) return;
    const bool isRegistered = std::ranges::any_of(callbacks, [&](const auto& known) { return known->which == id; });
    if (isRegistered) return;
    platform::SteamRegisterCallback(*callbacks.emplace_back(std::make_unique<Callback>(*this, id)), id);
}

void SteamData::UnregisterAll() {
    for (const std::unique_ptr<Callback>& callback : callbacks) platform::SteamUnregisterCallback(*callback);
    callbacks.clear();
}

bool SteamData::GetAuthTicket(bool renew) {
    SteamLibrary().Check();
    if (!SteamLibrary().IsAvailable()) return false;
    if (!renew && ticketHandle != 0) return true;
    if (!platform::SteamApi() || !platform::SteamApi()->user) return false;

    ticket.assign(kTicketRoom, 0);
    Register(platform::SteamCallbackId::kAuthTicketResponse);
    isTicketReady = false;
    uint32_t length = 0;
    ticketHandle = platform::SteamGetAuthSessionTicket(ticket.data(), static_cast<int32_t>(ticket.size()), &length);
    if (ticketHandle == 0 && length > kTicketRoom) {
        ticket.assign(length, 0);
        ticketHandle = platform::SteamGetAuthSessionTicket(ticket.data(), static_cast<int32_t>(ticket.size()), &length);
    }
    if (ticketHandle == 0) {
        ticket.clear();
        return false;
    }
    ticket.resize(std::min<size_t>(length, ticket.size()));
    return true;
}

void SteamData::CancelAuthTicket() {
    if (SteamLibrary().IsAvailable() && ticketHandle != 0) platform::SteamCancelAuthTicket(ticketHandle);
    ticket.clear();
    ticketHandle = 0;
    isTicketReady = false;
}

void SteamData::OnTicketResponse(const uint8_t* data) {
    if (role != SteamRole::kClient || ReadField<uint32_t>(data, kTicketHandleAt) != ticketHandle) return;
    if (ReadField<int32_t>(data, kTicketResultAt) == platform::kSteamResultOk) {
        isTicketReady = true;
    } else {
        CancelAuthTicket();
    }
}

bool SteamData::BeginTicketCheck(uint64_t user, std::span<const uint8_t> userTicket) {
    if (role != SteamRole::kServer || !platform::SteamApi() || !platform::SteamApi()->user) return false;
    Register(platform::SteamCallbackId::kValidateAuthTicket);
    return platform::SteamBeginAuthSession(userTicket, user) == platform::kSteamAuthOk;
}

void SteamData::OnTicketValidated(const uint8_t* data) {
    if (role != SteamRole::kServer) return;
    const bool isValid = ReadField<int32_t>(data, kValidatedResponseAt) == platform::kSteamAuthOk;
    SteamTicketChecked(ReadField<uint64_t>(data, kValidatedUserAt), isValid);
}

bool SteamData::RequestUserStats() {
    if (!platform::SteamApi() || !platform::SteamApi()->userStats) return false;
    Register(platform::SteamCallbackId::kUserStatsReceived);
    const bool isAsked = platform::SteamRequestCurrentStats();
    statsState = isAsked ? StatsState::kRequested : StatsState::kFailed;
    return isAsked;
}

void SteamData::OnStatsReceived(const uint8_t* data) {
    const bool isOk = ReadField<int32_t>(data, kStatsResultAt) == platform::kSteamResultOk;
    statsState = isOk ? StatsState::kReceived : StatsState::kFailed;
}

SteamAchievement* SteamData::GetAchievement(const std::string& apiName, bool create) {
    if (!platform::SteamApi() || !platform::SteamApi()->userStats) return nullptr;
    auto found = achievements.find(apiName);
    if (found == achievements.end()) {
        if (!create || platform::SteamAchievementAttribute(apiName, kNameAttribute).empty()) return nullptr;
        found = achievements.emplace(apiName, SteamAchievement()).first;
    }
    SteamAchievement& achievement = found->second;
    if (!achievement.isLoaded) {
        achievement.displayName = platform::SteamAchievementAttribute(apiName, kNameAttribute);
        achievement.description = platform::SteamAchievementAttribute(apiName, kDescriptionAttribute);
        achievement.isHidden = platform::SteamAchievementAttribute(apiName, kHiddenAttribute) == kIsHidden;
        achievement.isLoaded = true;
    }
    if (achievement.icon == kNoId && achievement.iconState == IconState::kNotAsked) FetchIcon(apiName, achievement);
    return &achievement;
}

void SteamData::FetchIcon(const std::string& apiName, SteamAchievement& achievement) {
    Register(platform::SteamCallbackId::kAchievementIconFetched);
    const int32_t image = platform::SteamAchievementIcon(apiName);
    if (image == 0) {
        achievement.iconState = IconState::kWaiting;
        return;
    }
    if (role == SteamRole::kServer) achievement.icon = SteamImportIcon(image);
    achievement.iconState = IconState::kSettled;
}

void SteamData::OnIconFetched(const uint8_t* data) {
    if (role != SteamRole::kServer) return;
    const auto* name = reinterpret_cast<const char*>(data + kIconNameAt);
    const auto found = achievements.find(std::string(name, strnlen(name, kIconNameSize)));
    if (found == achievements.end()) return;
    found->second.icon = SteamImportIcon(ReadField<int32_t>(data, kIconImageAt));
    found->second.iconState = IconState::kSettled;
}

void SteamData::UpdateRequest(SteamRequest request) {
    const auto same =
        std::ranges::find(requests.rbegin(), requests.rend(), request.requestId, &SteamRequest::requestId);
    if (same != requests.rend()) {
        *same = std::move(request);
    } else {
        requests.push_back(std::move(request));
    }
}

void SteamData::RemoveRequest(uint32_t requestId, bool silent) {
    const auto found = std::ranges::find(requests, requestId, &SteamRequest::requestId);
    if (found == requests.end()) return;
    const SteamRequest removed = std::move(*found);
    requests.erase(found);
    if (!silent) handler(removed);
}

void SteamData::ProcessRequests() {
    if (processing != Processing::kIdle) {
        processing = Processing::kAskedAgain;
        return;
    }
    for (int pass = 0; pass < kMostPasses; ++pass) {
        processing = Processing::kRunning;
        if (!RunPass()) return;
        if (processing != Processing::kAskedAgain || requests.empty()) break;
    }
    processing = Processing::kIdle;
}

bool SteamData::RunPass() {
    for (SteamRequest& request : std::exchange(requests, {})) {
        const bool isPending = handler(request);
        // A reset meanwhile has forgotten every request.
        if (processing == Processing::kIdle) return false;
        if (isPending) UpdateRequest(std::move(request));
    }
    return true;
}

SteamData& ServerSteam() {
    // Never destroyed: the library may be gone by the end of the process.
    static SteamData* const server = new SteamData(
        SteamRole::kServer, [](const SteamRequest& request) { return HandleSteamRequest(request, nullptr); });
    return *server;
}

namespace {

/// Forgets what the world asked when it is torn down.
struct SteamWorldLink final : WorldExtension {
    ~SteamWorldLink() override { ServerSteam().Reset(); }
};

bool IsAchievementCommand(std::string_view command) {
    return command == kAchievementsCommand || command.starts_with(kAchievementCommand);
}

void Associate(ListRecord& list, std::string_view key, Value value) {
    const OwnedValue heldValue(value);
    SetListAssociation(list, InternStringValue(key), value);
}

/// list("name" = ..., "desc" = ..., "icon" = ..., "hidden" = 1), with the last two only where they apply.
OwnedValue AchievementData(const SteamAchievement& achievement) {
    OwnedValue data = NewList();
    ListRecord* list = GetList(data.Get());
    if (!list) return {};
    Associate(*list, "name", InternStringValue(achievement.displayName));
    Associate(*list, "desc", InternStringValue(achievement.description));
    if (achievement.icon != kNoId) Associate(*list, "icon", MakeRefValue(achievement.icon, ValueTag::kResource));
    if (achievement.isHidden) Associate(*list, "hidden", MakeNumberValue(1));
    return data;
}

/// Every achievement by its API name; nothing while an icon is still on its way.
std::optional<OwnedValue> AllAchievements(SteamData& steam) {
    std::vector<std::pair<std::string, const SteamAchievement*>> known;
    for (uint32_t index = 0, count = platform::SteamAchievementCount(); index < count; ++index) {
        const std::string name = platform::SteamAchievementName(index);
        const SteamAchievement* achievement = steam.GetAchievement(name, /*create=*/true);
        if (achievement) known.emplace_back(name, achievement);
    }
    // All are asked for their icons before any is waited for.
    const auto isSettled = [](const auto& entry) { return entry.second->iconState == IconState::kSettled; };
    if (!std::ranges::all_of(known, isSettled)) return std::nullopt;
    OwnedValue all = NewList();
    ListRecord* list = GetList(all.Get());
    if (!list) return OwnedValue();
    for (const auto& [name, achievement] : known) {
        const OwnedValue data = AchievementData(*achievement);
        SetListAssociation(*list, InternStringValue(name), data.Get());
    }
    return all;
}

std::optional<OwnedValue> OneAchievement(SteamData& steam, std::string_view command) {
    const SteamAchievement* achievement =
        steam.GetAchievement(std::string(command.substr(kAchievementCommand.size())), /*create=*/true);
    if (!achievement) return OwnedValue();
    if (achievement->iconState != IconState::kSettled) return std::nullopt;
    return AchievementData(*achievement);
}

/// The answer; nothing while it is pending.
std::optional<OwnedValue> AnswerSteamRequest(const SteamRequest& request) {
    if (request.service != kSteamService || !SteamLibrary().Start() || !IsAchievementCommand(request.command)) {
        return OwnedValue();
    }
    SteamData& steam = ServerSteam();
    switch (steam.Stats()) {
        case StatsState::kNotRequested:
            if (!steam.RequestUserStats()) return OwnedValue();
            return std::nullopt;
        case StatsState::kRequested: return std::nullopt;
        case StatsState::kFailed: return OwnedValue();
        case StatsState::kReceived: break;
    }
    if (request.kind != SteamRequestKind::kRead) return OwnedValue();
    return request.command == kAchievementsCommand ? AllAchievements(steam) : OneAchievement(steam, request.command);
}

}  // namespace

bool HandleSteamRequest(const SteamRequest& request, OwnedValue* result) {
    // Made with the world's first request, so that its teardown forgets them all.
    world.extensions.Get<SteamWorldLink>();
    std::optional<OwnedValue> answer = AnswerSteamRequest(request);
    if (!answer) return true;
    if (result) {
        *result = std::move(*answer);
    } else {
        ResolveReplyValue({.kind = WaitKind::kPlatformCall, .key = request.requestId}, answer->Get());
    }
    return false;
}

ResourceId SteamImportIcon(int32_t image) {
    if (image == 0 || !SteamLibrary().Start() || !world.iconCache) return kNoId;
    uint32_t width = 0, height = 0;
    if (!platform::SteamImageSize(image, &width, &height) || width == 0 || height == 0) return kNoId;
    if (width > kLargestIconSide || height > kLargestIconSide || !FitsInIcon(width, height)) return kNoId;
    PixBits pixels(static_cast<int>(width), static_cast<int>(height));
    // The library's bytes are red, green, blue and alpha, as a bitmap's are.
    auto* bytes = reinterpret_cast<uint8_t*>(pixels.Pixels().data());
    if (!platform::SteamImageRgba(image, bytes, static_cast<int32_t>(pixels.Pixels().size_bytes()))) return kNoId;

    IconRecord record(kNoId);
    QXIcon& icon = record.EditPixels();
    icon.width = pixels.Width();
    icon.height = pixels.Height();
    icon.insert(QXGraphic(1, 1, {}, 0, PixBitsShared(std::move(pixels))));
    return Icons().Store(record);
}

void ProcessServerSteamRequests() {
    ServerSteam().ProcessRequests();
}

namespace {

/// The Steam id that the library has vouched for at the player's login. Any other is the player's program's to give.
bool IsProvenSteamId(const ServerClient& client, std::string_view api, std::string_view name) {
    return api == kSteamService && name == kIdCommand && client.steamCheck == SteamCheck::kValid;
}

}  // namespace

bool IsServerSteamRead(const ServerClient& client, std::string_view api, std::string_view name) {
    return (api == kSteamService && IsAchievementCommand(name)) || IsProvenSteamId(client, api, name);
}

std::optional<OwnedValue> ReadServerSteamData(const ServerClient& client, uint32_t requestId, std::string_view api,
                                              std::string_view name) {
    if (IsProvenSteamId(client, api, name)) return OwnedValue(InternStringValue(std::to_string(client.steamId)));
    const SteamRequest request{.requestId = requestId, .service = std::string(api), .command = std::string(name)};
    OwnedValue answer;
    if (!HandleSteamRequest(request, &answer)) return answer;
    ServerSteam().UpdateRequest(request);
    return std::nullopt;
}

}  // namespace orvak::server
