#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "platform/processes/steam_library.h"

namespace orvak::test {

/// The stand-in for the Steam library, loaded before any test asks for the library by its name. It starts only when a
/// test tells it to.
struct SteamStandIn {
    SteamStandIn() : handle(dlopen(ORVAK_STEAM_STAND_IN, RTLD_NOW | RTLD_GLOBAL)) {}

    template <typename Function>
    Function* Get(const char* name) const {
        return reinterpret_cast<Function*>(dlsym(handle, name));
    }

    /// Forgets the tickets, sessions and achievements; `ticketLength` is that of the tickets it makes.
    void Reset(bool isReady, int32_t statsResult = platform::kSteamResultOk, uint32_t ticketLength = 16) const {
        Get<void(bool, int32_t, uint32_t)>("SteamStandIn_Reset")(isReady, statsResult, ticketLength);
    }
    void AddAchievement(const char* name, const char* display, const char* hidden, int32_t image,
                        bool isFetchedLater = false) const {
        Get<void(const char*, const char*, const char*, const char*, int32_t, bool)>("SteamStandIn_AddAchievement")(
            name, display, "about it", hidden, image, isFetchedLater);
    }
    /// A stat that Steam keeps as a float or as a whole number, and what it holds now.
    void SetStat(const char* name, bool isFloat, float value) const {
        Get<void(const char*, bool, float)>("SteamStandIn_SetStat")(name, isFloat, value);
    }
    float Stat(const char* name) const { return Get<float(const char*)>("SteamStandIn_Stat")(name); }
    /// An achievement added before, unlocked at a time in seconds since 1970.
    void Unlock(const char* name, uint32_t unlockTime) const {
        Get<void(const char*, uint32_t)>("SteamStandIn_Unlock")(name, unlockTime);
    }
    bool Achieved(const char* name) const { return Get<bool(const char*)>("SteamStandIn_Achieved")(name); }
    /// How often it was called: "init", "cancel", "store", "begin" (a ticket check), "end" (of a check's session).
    int Count(const char* what) const { return Get<int(const char*)>("SteamStandIn_Count")(what); }

    /// Without the user interface, as from the next start, no ticket can be made or checked.
    void WithholdUser(bool withholds) const { Get<void(bool)>("SteamStandIn_WithholdUser")(withholds); }
    /// The one ticket that proves this Steam id.
    void AcceptTicket(uint64_t user, const char* ticket) const {
        Get<void(uint64_t, const char*)>("SteamStandIn_AcceptTicket")(user, ticket);
    }
    /// The checks of tickets that are under way or done and not ended.
    int Sessions() const { return Get<int()>("SteamStandIn_Sessions")(); }

    void* handle;
};

inline const SteamStandIn kSteamStandIn;

}  // namespace orvak::test
