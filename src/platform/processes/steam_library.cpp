/*
 * Finds the Steam library at run time, resolves its flat C entry points by name and forwards calls
 * to them. One static state holds the library handle, the entry points, the interface pointers and
 * the flag that says whether the library is started. SteamLibraryInit fills these in order and
 * raises the flag last; until then the forwarding functions do nothing or return their fallback
 * value. Most of them go through CallOn, which checks the flag, the interface and the entry point
 * before it calls. The state has no lock, so the calls must not overlap across threads.
 */
#include "platform/processes/steam_library.h"

#include <optional>

#include "platform/processes/shared_library.h"

namespace orvak::platform {
namespace {

constexpr const char* kLibraryName = "libsteam_api.so";
// The library hands out an interface by this versioned name, so the signatures in SteamEntries
// have to fit the versions named here.
constexpr const char* kUserInterface = "SteamUser021";
constexpr const char* kUserStatsInterface = "STEAMUSERSTATS_INTERFACE_VERSION012";
constexpr const char* kUtilsInterface = "SteamUtils010";
constexpr const char* kFriendsInterface = "SteamFriends017";

/// The library's entry points, found by name.
struct SteamEntries {
    bool (*init)() = nullptr;
    void (*runCallbacks)() = nullptr;
    void (*registerCallback)(SteamCallback*, int32_t) = nullptr;
    void (*unregisterCallback)(SteamCallback*) = nullptr;
    int32_t (*getUser)() = nullptr;
    void* (*findInterface)(int32_t, const char*) = nullptr;
    // Resolved with the optional entries, so it may be null after a successful start; SteamUserId
    // then returns 0.
    uint64_t (*getSteamId)(void*) = nullptr;  ///< Not in every build of the library.
    uint32_t (*getTicket)(void*, void*, int32_t, uint32_t*, const void*) = nullptr;
    void (*cancelTicket)(void*, uint32_t) = nullptr;
    int32_t (*beginSession)(void*, const void*, int32_t, uint64_t) = nullptr;
    void (*endSession)(void*, uint64_t) = nullptr;
    bool (*requestStats)(void*) = nullptr;
    bool (*storeStats)(void*) = nullptr;
    uint32_t (*achievementCount)(void*) = nullptr;
    const char* (*achievementName)(void*, uint32_t) = nullptr;
    const char* (*achievementAttribute)(void*, const char*, const char*) = nullptr;
    int32_t (*achievementIcon)(void*, const char*) = nullptr;
    bool (*imageSize)(void*, int32_t, uint32_t*, uint32_t*) = nullptr;
    bool (*imageRgba)(void*, int32_t, uint8_t*, int32_t) = nullptr;
    // Not needed to start: a library without them answers none.
    const char* (*personaName)(void*) = nullptr;
    // The getters return whether they succeeded and deliver the value through the last pointer.
    bool (*getStatFloat)(void*, const char*, float*) = nullptr;
    bool (*getStatInt)(void*, const char*, int32_t*) = nullptr;
    bool (*setStatFloat)(void*, const char*, float) = nullptr;
    bool (*setStatInt)(void*, const char*, int32_t) = nullptr;
    bool (*getAchievement)(void*, const char*, bool*, uint32_t*) = nullptr;
    bool (*setAchievement)(void*, const char*) = nullptr;
    bool (*clearAchievement)(void*, const char*) = nullptr;
};

// `isAvailable` has three states: empty before the first probe, then the remembered answer.
// `library` and `entries` can be filled while `isStarted` is still false, after a start that
// failed or after ForgetSteamLibrary.
struct SteamState {
    std::optional<bool> isAvailable;
    SharedLibrary library;
    SteamEntries entries;
    SteamInterfaces interfaces;
    bool isStarted = false;
} steam;

template <typename Function>
bool Resolve(Function& function, const char* name) {
    // The lookup yields a bare address, so the member's declared type alone decides how the
    // function is called. A wrong signature in SteamEntries would compile and fail only when
    // called. A missing name stores null, which also replaces an earlier address.
    function = reinterpret_cast<Function>(steam.library.Find(name));
    return function != nullptr;
}

bool ResolveEntries() {
    SteamEntries& e = steam.entries;
    // The chain stops at the first name that is missing and leaves the later members as they were.
    // Callers may therefore use the entries only when this returns true.
    return Resolve(e.init, "SteamAPI_Init") && Resolve(e.runCallbacks, "SteamAPI_RunCallbacks") &&
           Resolve(e.registerCallback, "SteamAPI_RegisterCallback") &&
           Resolve(e.unregisterCallback, "SteamAPI_UnregisterCallback") &&
           Resolve(e.getUser, "SteamAPI_GetHSteamUser") &&
           Resolve(e.findInterface, "SteamInternal_FindOrCreateUserInterface") &&
           Resolve(e.getTicket, "SteamAPI_ISteamUser_GetAuthSessionTicket") &&
           Resolve(e.cancelTicket, "SteamAPI_ISteamUser_CancelAuthTicket") &&
           Resolve(e.beginSession, "SteamAPI_ISteamUser_BeginAuthSession") &&
           Resolve(e.endSession, "SteamAPI_ISteamUser_EndAuthSession") &&
           Resolve(e.requestStats, "SteamAPI_ISteamUserStats_RequestCurrentStats") &&
           Resolve(e.storeStats, "SteamAPI_ISteamUserStats_StoreStats") &&
           Resolve(e.achievementCount, "SteamAPI_ISteamUserStats_GetNumAchievements") &&
           Resolve(e.achievementName, "SteamAPI_ISteamUserStats_GetAchievementName") &&
           Resolve(e.achievementAttribute, "SteamAPI_ISteamUserStats_GetAchievementDisplayAttribute") &&
           Resolve(e.achievementIcon, "SteamAPI_ISteamUserStats_GetAchievementIcon") &&
           Resolve(e.imageSize, "SteamAPI_ISteamUtils_GetImageSize") &&
           Resolve(e.imageRgba, "SteamAPI_ISteamUtils_GetImageRGBA");
}

// Results are ignored on purpose: a missing entry stays null, and CallOn checks for that on each
// call. An entry called without CallOn belongs in ResolveEntries instead.
void ResolveOptionalEntries() {
    SteamEntries& e = steam.entries;
    Resolve(e.getSteamId, "SteamAPI_ISteamUser_GetSteamID");
    Resolve(e.personaName, "SteamAPI_ISteamFriends_GetPersonaName");
    Resolve(e.getStatFloat, "SteamAPI_ISteamUserStats_GetStatFloat");
    Resolve(e.getStatInt, "SteamAPI_ISteamUserStats_GetStatInt32");
    Resolve(e.setStatFloat, "SteamAPI_ISteamUserStats_SetStatFloat");
    Resolve(e.setStatInt, "SteamAPI_ISteamUserStats_SetStatInt32");
    Resolve(e.getAchievement, "SteamAPI_ISteamUserStats_GetAchievementAndUnlockTime");
    Resolve(e.setAchievement, "SteamAPI_ISteamUserStats_SetAchievement");
    Resolve(e.clearAchievement, "SteamAPI_ISteamUserStats_ClearAchievement");
}

const SteamEntries* Started() {
    return steam.isStarted ? &steam.entries : nullptr;
}

// The library answers text as a pointer that may be null, from which a std::string must not be
// built. The copy also frees callers from caring how long the library keeps its text.
std::string TextOf(const char* text) {
    return text ? text : "";
}

/// Calls an entry point on one of the interfaces; `none` while the library is not started or lacks the interface.
template <typename Result, typename... Parameters, typename... Arguments>
Result CallOn(void* SteamInterfaces::*interface, Result (*SteamEntries::*entry)(void*, Parameters...), Result none,
              Arguments... arguments) {
    // `Result` is deduced from both the entry point and `none`, so the two types must match
    // exactly; that is why callers pass 0u, uint64_t{0} or a typed null pointer. `Arguments` is
    // deduced apart from `Parameters`, which lets arguments convert at the call. For example,
    // SteamAchievementCount names `userStats`, `achievementCount` and 0u, and gets 0u back before
    // the start.
    void* const target = steam.interfaces.*interface;
    if (!steam.isStarted || !target || !(steam.entries.*entry)) return none;
    return (steam.entries.*entry)(target, arguments...);
}

}  // namespace

bool SteamLibraryAvailable() {
    if (!steam.isAvailable) {
        // Only to see whether it is there: it is loaded for good when it is started.
        SharedLibrary probe = SharedLibrary::Load(kLibraryName);
        // The probe closes its handle at the end of this block; only the answer stays. A "no" is
        // remembered as well, so a library that appears later goes unnoticed until
        // ForgetSteamLibrary.
        steam.isAvailable = static_cast<bool>(probe);
    }
    return *steam.isAvailable;
}

bool SteamLibraryInit() {
    if (steam.isStarted) return true;
    if (!SteamLibraryAvailable()) return false;
    // A handle kept from an earlier attempt is used again.
    if (!steam.library) steam.library = SharedLibrary::Load(kLibraryName);
    // The order matters: `init` may be called only once ResolveEntries has found it. After a
    // failure here `isStarted` stays false, so the next call resolves and starts again.
    if (!steam.library || !ResolveEntries() || !steam.entries.init()) return false;
    ResolveOptionalEntries();
    const int32_t user = steam.entries.getUser();
    // A null interface does not fail the start. Only the calls on that interface then answer none.
    steam.interfaces = {.user = steam.entries.findInterface(user, kUserInterface),
                        .userStats = steam.entries.findInterface(user, kUserStatsInterface),
                        .utils = steam.entries.findInterface(user, kUtilsInterface),
                        .friends = steam.entries.findInterface(user, kFriendsInterface)};
    steam.isStarted = true;
    return true;
}

const SteamInterfaces* SteamApi() {
    return steam.isStarted ? &steam.interfaces : nullptr;
}

void ForgetSteamLibrary() {
    // The handle and the entry points are kept, so the next SteamLibraryInit probes again but
    // resolves from the library already loaded, and calls its `init` once more.
    steam.isAvailable.reset();
    steam.interfaces = {};
    steam.isStarted = false;
}

void SteamRunCallbacks() {
    if (const SteamEntries* e = Started()) e->runCallbacks();
}

void SteamRegisterCallback(SteamCallback& callback, SteamCallbackId id) {
    // The library receives the object's address, so the object has to stay in place until it is
    // unregistered.
    if (const SteamEntries* e = Started()) e->registerCallback(&callback, static_cast<int32_t>(id));
}

void SteamUnregisterCallback(SteamCallback& callback) {
    if (const SteamEntries* e = Started()) e->unregisterCallback(&callback);
}

uint64_t SteamUserId() {
    return CallOn(&SteamInterfaces::user, &SteamEntries::getSteamId, uint64_t{0});
}

uint32_t SteamGetAuthSessionTicket(void* buffer, int32_t size, uint32_t* needed) {
    const void* const noIdentity = nullptr;
    // When CallOn does not reach the library, `needed` is left untouched, so callers should set it
    // beforehand.
    return CallOn(&SteamInterfaces::user, &SteamEntries::getTicket, 0u, buffer, size, needed, noIdentity);
}

void SteamCancelAuthTicket(uint32_t ticket) {
    // CallOn needs a value to fall back on, which a void entry point cannot have, so the checks
    // are written out here.
    if (const SteamEntries* e = Started(); e && steam.interfaces.user) e->cancelTicket(steam.interfaces.user, ticket);
}

int32_t SteamBeginAuthSession(std::span<const uint8_t> ticket, uint64_t user) {
    // Must differ from kSteamAuthOk, which is 0: otherwise a ticket would count as accepted while
    // the library is not started.
    constexpr int32_t kRefused = -1;
    const void* const bytes = ticket.data();
    const auto length = static_cast<int32_t>(ticket.size());
    return CallOn(&SteamInterfaces::user, &SteamEntries::beginSession, kRefused, bytes, length, user);
}

void SteamEndAuthSession(uint64_t user) {
    if (const SteamEntries* e = Started(); e && steam.interfaces.user) e->endSession(steam.interfaces.user, user);
}

bool SteamRequestCurrentStats() {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::requestStats, false);
}

bool SteamStoreStats() {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::storeStats, false);
}

uint32_t SteamAchievementCount() {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::achievementCount, 0u);
}

std::string SteamAchievementName(uint32_t index) {
    const char* const none = nullptr;
    return TextOf(CallOn(&SteamInterfaces::userStats, &SteamEntries::achievementName, none, index));
}

std::string SteamAchievementAttribute(const std::string& name, const char* key) {
    const char* const none = nullptr;
    return TextOf(CallOn(&SteamInterfaces::userStats, &SteamEntries::achievementAttribute, none, name.c_str(), key));
}

int32_t SteamAchievementIcon(const std::string& name) {
    // The fallback 0 equals the library's answer for an icon still being fetched, so callers
    // cannot tell the two apart.
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::achievementIcon, 0, name.c_str());
}

bool SteamImageSize(int32_t image, uint32_t* width, uint32_t* height) {
    return CallOn(&SteamInterfaces::utils, &SteamEntries::imageSize, false, image, width, height);
}

bool SteamImageRgba(int32_t image, uint8_t* buffer, int32_t size) {
    return CallOn(&SteamInterfaces::utils, &SteamEntries::imageRgba, false, image, buffer, size);
}

std::string SteamPersonaName() {
    const char* const none = nullptr;
    return TextOf(CallOn(&SteamInterfaces::friends, &SteamEntries::personaName, none));
}

std::optional<float> SteamGetStatFloat(const std::string& name) {
    float value = 0;
    // The flag decides, not the value: a statistic that is really 0 comes back as 0, and a refused
    // call as nothing.
    if (!CallOn(&SteamInterfaces::userStats, &SteamEntries::getStatFloat, false, name.c_str(), &value)) return {};
    return value;
}

std::optional<int32_t> SteamGetStatInt(const std::string& name) {
    int32_t value = 0;
    if (!CallOn(&SteamInterfaces::userStats, &SteamEntries::getStatInt, false, name.c_str(), &value)) return {};
    return value;
}

bool SteamSetStatFloat(const std::string& name, float value) {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::setStatFloat, false, name.c_str(), value);
}

bool SteamSetStatInt(const std::string& name, int32_t value) {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::setStatInt, false, name.c_str(), value);
}

std::optional<SteamAchievementState> SteamGetAchievement(const std::string& name) {
    bool achieved = false;
    uint32_t unlockTime = 0;
    // False means that the call failed; an achievement that is merely locked comes back as a state
    // with `achieved` false.
    if (!CallOn(&SteamInterfaces::userStats, &SteamEntries::getAchievement, false, name.c_str(), &achieved,
                &unlockTime)) {
        return {};
    }
    return SteamAchievementState{.achieved = achieved, .unlockTime = unlockTime};
}

bool SteamSetAchievement(const std::string& name) {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::setAchievement, false, name.c_str());
}

bool SteamClearAchievement(const std::string& name) {
    return CallOn(&SteamInterfaces::userStats, &SteamEntries::clearAchievement, false, name.c_str());
}

}  // namespace orvak::platform
