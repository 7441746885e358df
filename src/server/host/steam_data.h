#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/processes/steam_library.h"
#include "server/model/values/owned_value.h"

// What the server and the client know of Steam: a login ticket, the user's statistics and achievements, and the
// requests for Steam data that wait for them. Each role has one `SteamData`, used only on that role's own thread.

namespace orvak {

/// The Steam library as this process knows it: whether it can be loaded, which is looked into once, and whether it has
/// been started. The server and the client share it, since the library is one for the process.
class SteamLibraryState {
public:
    /// Looks once for the library.
    void Check();
    /// Whether the last look found it; false before any.
    bool IsAvailable() const { return available; }
    bool IsStarted() const { return started; }
    /// Starts the library unless it runs already. False without it.
    bool Start();
    /// For tests: as though the library had never been looked for, nor started.
    void Forget();

private:
    /// Into the flags that front ends read.
    void Publish() const;

    bool checked = false;
    bool available = false;
    bool started = false;
};

SteamLibraryState& SteamLibrary();

}  // namespace orvak

namespace orvak::server {

enum class SteamRequestKind : uint8_t { kRead = 0, kWrite = 1 };

/// A request for Steam data, answered under `requestId` once the data is there.
struct SteamRequest {
    SteamRequestKind kind = SteamRequestKind::kRead;
    uint32_t requestId = 0;
    std::string service;
    std::string command;
    std::string third;
    uint16_t value = kNoId;
};

enum class StatsState : uint8_t { kNotRequested, kRequested, kReceived, kFailed };
enum class IconState : uint32_t { kNotAsked, kWaiting, kSettled };

struct SteamAchievement {
    std::string displayName;
    std::string description;
    bool isHidden = false;
    bool isLoaded = false;
    ResourceId icon = kNoId;
    IconState iconState = IconState::kNotAsked;
};

enum class SteamRole : bool { kClient, kServer };

/// What one role knows of Steam, and its requests that wait for the library. Used only on that role's own thread;
/// the library's callbacks reach it from within `Tick`.
class SteamData {
public:
    /// Gets each pending request; true when it cannot be answered yet and stays pending.
    using RequestHandler = std::function<bool(const SteamRequest&)>;

    SteamData(SteamRole role, RequestHandler handler);
    ~SteamData();
    SteamData(const SteamData&) = delete;
    SteamData& operator=(const SteamData&) = delete;

    /// Lets go of the ticket, stores the statistics and forgets the requests and achievements.
    void Reset();

    /// Once per tick: starts the library when it can, runs its callbacks and answers what can be answered.
    void Tick();

    /// The client's login ticket. True when it has one.
    [[nodiscard]] bool GetAuthTicket(bool renew);
    void CancelAuthTicket();
    std::span<const uint8_t> Ticket() const { return ticket; }
    bool IsTicketReady() const { return isTicketReady; }

    /// The server's check of another user's login ticket. True when the library has taken it; its verdict then
    /// reaches `SteamTicketChecked` from within `Tick`.
    [[nodiscard]] bool BeginTicketCheck(uint64_t user, std::span<const uint8_t> userTicket);

    [[nodiscard]] bool RequestUserStats();
    StatsState Stats() const { return statsState; }

    /// Null when there is no such achievement.
    SteamAchievement* GetAchievement(const std::string& apiName, bool create);

    /// Puts a request in place of the one with its id, or adds it.
    void UpdateRequest(SteamRequest request);
    /// Takes a request away; unless `silent`, its handler sees it once more.
    void RemoveRequest(uint32_t requestId, bool silent);
    size_t PendingCount() const { return requests.size(); }

    /// Answers the pending requests, in a second pass and more only when asked for meanwhile.
    void ProcessRequests();

private:
    class Callback;
    friend class Callback;

    /// Whether the requests are being answered, and whether they were asked for again meanwhile.
    enum class Processing : uint8_t { kIdle, kRunning, kAskedAgain };

    /// Hands each request to the handler once. False when a reset has stopped it.
    bool RunPass();

    void OnTicketResponse(const uint8_t* data);
    void OnTicketValidated(const uint8_t* data);
    void OnStatsReceived(const uint8_t* data);
    void OnIconFetched(const uint8_t* data);
    void Register(platform::SteamCallbackId id);
    void UnregisterAll();
    void FetchIcon(const std::string& apiName, SteamAchievement& achievement);

    std::vector<uint8_t> ticket;
    uint32_t ticketHandle = 0;
    bool isTicketReady = false;
    StatsState statsState = StatsState::kNotRequested;
    std::vector<SteamRequest> requests;
    Processing processing = Processing::kIdle;
    std::unordered_map<std::string, SteamAchievement> achievements;
    SteamRole role;
    RequestHandler handler;
    std::vector<std::unique_ptr<Callback>> callbacks;
};

/// The server's, for the world thread.
SteamData& ServerSteam();

/// The server's answer to a world's read of Steam data: true while it is pending. With `result` the answer goes there;
/// without, to the proc that waits under the request's id.
bool HandleSteamRequest(const SteamRequest& request, OwnedValue* result);

/// Makes an icon of an image of the library, in the world's resources; `kNoId` when it cannot.
ResourceId SteamImportIcon(int32_t image);

}  // namespace orvak::server
