#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The few calls of the Steam library that the server and the client make, loaded from "libsteam_api.so" when it is
// there. Nothing here is needed: without the library every call answers none. What is loaded is the process's and is
// not locked, so one thread makes all these calls: the thread that drives the server or the client, whose tick runs the
// callbacks.

namespace orvak::platform {

/// The library's own shape of a callback object, which it calls back through these slots.
class SteamCallback {
public:
    virtual void Run(void* parameter) = 0;
    virtual void Run(void* parameter, bool ioFailure, uint64_t call) = 0;
    virtual int GetCallbackSizeBytes() = 0;

    uint8_t flags = 0;
    int32_t id = 0;

protected:
    ~SteamCallback() = default;
};

/// Callbacks by the library's numbers, with the layout of what each delivers (packed by 4 on this platform).
enum class SteamCallbackId : int32_t {
    kValidateAuthTicket = 143,       ///< u64 user, i32 response, u64 owner.
    kAuthTicketResponse = 163,       ///< u32 ticket, i32 result.
    kUserStatsReceived = 1101,       ///< u64 game, i32 result, u64 user.
    kAchievementIconFetched = 1109,  ///< u64 game, char[128] name, u8 achieved, i32 image.
};

inline constexpr int32_t kSteamResultOk = 1;
/// What both the begin-auth-session call and the validate-ticket callback answer for a ticket that holds.
inline constexpr int32_t kSteamAuthOk = 0;

/// The interfaces, each as the library hands it out.
struct SteamInterfaces {
    void* user = nullptr;
    void* userStats = nullptr;
    void* utils = nullptr;
    void* friends = nullptr;
};

/// Whether the library can be loaded at all. Decided by the first call.
bool SteamLibraryAvailable();

/// Loads the library for good and starts it. False when it is not there or will not start.
[[nodiscard]] bool SteamLibraryInit();

/// Null until `SteamLibraryInit` has succeeded.
const SteamInterfaces* SteamApi();

/// For tests: as though the library had never been looked for. What is loaded stays loaded.
void ForgetSteamLibrary();

// The library's calls. Each is a no-op, or answers none, while the library is not started.

void SteamRunCallbacks();
void SteamRegisterCallback(SteamCallback& callback, SteamCallbackId id);
void SteamUnregisterCallback(SteamCallback& callback);

/// The Steam id of the user who runs this program; 0 when the library cannot say.
uint64_t SteamUserId();

/// 0 on failure; `needed` gets the length that the ticket wants.
uint32_t SteamGetAuthSessionTicket(void* buffer, int32_t size, uint32_t* needed);
void SteamCancelAuthTicket(uint32_t ticket);
/// Starts checking another user's ticket: `kSteamAuthOk` when the library takes it, and its verdict comes with
/// `kValidateAuthTicket`. Anything else refuses it at once.
[[nodiscard]] int32_t SteamBeginAuthSession(std::span<const uint8_t> ticket, uint64_t user);
void SteamEndAuthSession(uint64_t user);

[[nodiscard]] bool SteamRequestCurrentStats();
bool SteamStoreStats();
uint32_t SteamAchievementCount();
/// Empty for none.
std::string SteamAchievementName(uint32_t index);
std::string SteamAchievementAttribute(const std::string& name, const char* key);
/// 0 while the library is still fetching it.
int32_t SteamAchievementIcon(const std::string& name);
[[nodiscard]] bool SteamImageSize(int32_t image, uint32_t* width, uint32_t* height);
[[nodiscard]] bool SteamImageRgba(int32_t image, uint8_t* buffer, int32_t size);

/// The name that Steam shows for its user; empty when the library cannot say.
std::string SteamPersonaName();

// The user's statistics and achievements, once `SteamRequestCurrentStats` has had its answer. Each answers none, or
// false, when the library refuses or lacks the call.

std::optional<float> SteamGetStatFloat(const std::string& name);
std::optional<int32_t> SteamGetStatInt(const std::string& name);
bool SteamSetStatFloat(const std::string& name, float value);
bool SteamSetStatInt(const std::string& name, int32_t value);
struct SteamAchievementState {
    bool achieved = false;
    uint32_t unlockTime = 0;  ///< Seconds since 1970.
};
std::optional<SteamAchievementState> SteamGetAchievement(const std::string& name);
bool SteamSetAchievement(const std::string& name);
bool SteamClearAchievement(const std::string& name);

}  // namespace orvak::platform
