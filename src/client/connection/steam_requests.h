#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/to_client.h"

namespace orvak::client {

class ZalkClientCore;

/// The world's requests for what Steam knows of the player: the Steam id with a ticket that proves it, the name, and
/// the player's stats and achievements, read or set. They are answered through the Steam library once the login has
/// started it, and as not handled otherwise. A request that needs what Steam has yet to give (a confirmed ticket, the
/// player's stats) waits here and is answered when that comes with the library's callbacks, which the client tick
/// runs. Client thread only.
class SteamRequests {
public:
    explicit SteamRequests(ZalkClientCore& client);
    ~SteamRequests();
    SteamRequests(const SteamRequests&) = delete;
    SteamRequests& operator=(const SteamRequests&) = delete;

    void Answer(const to_client::PlatformCall& call);
    /// The world gives up on a request: one that does not wait here is answered as not handled at once.
    void Cancel(uint32_t request);
    /// The link has closed: the waiting requests are forgotten and the ticket is given back.
    void Reset();

    size_t WaitingCount() const { return waiting.size(); }

private:
    struct Request {
        bool sets = false;
        uint32_t id = 0;
        std::string target;
        std::string key;
        std::string value;
    };
    struct Reply;
    enum class Progress : uint8_t { kNone, kAsked, kReady, kFailed };
    class Callback;

    /// Answers the request, or keeps it while Steam has yet to give what it needs.
    void Run(Request request);
    /// False when the request is to wait.
    bool Decide(const Request& request, Reply& reply);
    bool AnswerId(const Request& request, Reply& reply);
    bool AnswerStat(const Request& request, std::string_view name, bool isAchievement, Reply& reply);
    void Send(uint32_t request, const Reply& reply);
    /// Runs again each request that waits; those that Steam has failed are answered as not handled.
    void RunWaiting();
    void ListenToSteam();

    void TicketAnswered(uint32_t handle, int32_t result);
    void StatsAnswered(int32_t result);

    ZalkClientCore& client;
    std::vector<Request> waiting;
    Progress ticket = Progress::kNone;
    uint32_t ticketHandle = 0;
    std::vector<uint8_t> ticketBytes;
    Progress stats = Progress::kNone;
    std::unique_ptr<Callback> ticketCallback;
    std::unique_ptr<Callback> statsCallback;
};

}  // namespace orvak::client
