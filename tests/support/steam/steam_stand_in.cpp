// Stands in for the Steam library in tests: the calls that the server makes, with answers that a test sets up through
// the SteamStandIn_ functions. Callbacks are delivered by SteamAPI_RunCallbacks, as the library does.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// The library's shape of the callback objects that its users make. Not in an unnamed namespace, so that the compiler
/// knows that they are made elsewhere.
struct Callback {
    // The order of these functions and of the fields after them is a binary contract: the objects
    // are built elsewhere, and SteamAPI_RunCallbacks reaches their code through the table that
    // this declaration implies.
    virtual void Run(void* parameter) = 0;
    virtual void Run(void* parameter, bool ioFailure, uint64_t call) = 0;
    virtual int GetCallbackSizeBytes() = 0;
    uint8_t flags;
    int32_t id;
};

namespace {

struct Achievement {
    std::string name, display, description, hidden;
    int32_t image = 0;
    bool isFetchedLater = false;
    bool achieved = false;
    uint32_t unlockTime = 0;
};

// The state behind all the calls below. SteamStandIn_Reset restores everything except the
// registered callbacks, so an object registered before a reset still gets results queued after it.
struct StandIn {
    bool isReady = false;
    int32_t statsResult = 1;
    uint32_t ticketLength = 16;
    // One callback per id: a later registration for the same id replaces the earlier one.
    std::map<int32_t, Callback*> callbacks;
    // Results waiting for the next SteamAPI_RunCallbacks, each a callback id and the raw bytes of
    // its data.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> due;
    std::vector<Achievement> achievements;
    std::map<std::string, int> counts;
    bool withholdsUser = false;
    std::map<uint64_t, std::string> validTickets;  ///< By the user whom each proves.
    std::set<uint64_t> sessions;
    std::map<std::string, float> floatStats;
    std::map<std::string, int32_t> intStats;
} standIn;

// The library's answers to a ticket.
constexpr int32_t kSessionBegun = 0, kTicketInvalid = 1, kDuplicateRequest = 2;
constexpr int32_t kResponseOk = 0, kResponseTicketInvalid = 5;

// Only its address matters: it is the non-null pointer given out for every known interface, and
// the calls ignore it when it comes back.
int interfaceObject;

// Copies bytes instead of assigning through a pointer, since an offset may not suit the field's
// alignment. The buffer must already reach past offset plus field size.
template <typename Field>
void Put(std::vector<uint8_t>& data, size_t offset, Field field) {
    std::memcpy(data.data() + offset, &field, sizeof field);
}

// The pointer goes into the vector, so it holds only until an achievement is added or the list is
// cleared.
Achievement* Find(const char* name) {
    for (Achievement& achievement : standIn.achievements) {
        if (achievement.name == name) return &achievement;
    }
    return nullptr;
}

}  // namespace

extern "C" {

bool SteamAPI_Init() {
    ++standIn.counts["init"];
    return standIn.isReady;
}

void SteamAPI_RunCallbacks() {
    // The queue is emptied before anything runs, so a callback that calls the library again queues
    // its result for the next round and does not disturb this loop. A result whose id has no
    // callback is dropped.
    for (auto& [id, data] : std::exchange(standIn.due, {})) {
        if (standIn.callbacks.contains(id)) standIn.callbacks[id]->Run(data.data());
    }
}

void SteamAPI_RegisterCallback(Callback* callback, int32_t id) {
    callback->id = id;
    standIn.callbacks[id] = callback;
}

void SteamAPI_UnregisterCallback(Callback* callback) {
    // Matches the object and not its id, so a callback that has since taken over the same id stays
    // registered.
    std::erase_if(standIn.callbacks, [&](const auto& entry) { return entry.second == callback; });
}

int32_t SteamAPI_GetHSteamUser() {
    return 1;
}

void* SteamInternal_FindOrCreateUserInterface(int32_t, const char* version) {
    const std::string wanted = version;
    const bool isKnown = (wanted == "SteamUser021" && !standIn.withholdsUser) ||
                         wanted == "STEAMUSERSTATS_INTERFACE_VERSION012" || wanted == "SteamUtils010" ||
                         wanted == "SteamFriends017";
    return isKnown ? &interfaceObject : nullptr;
}

/// The Steam id of the stand-in's user.
uint64_t SteamAPI_ISteamUser_GetSteamID(void*) {
    return 76561197960287930ULL;
}

uint32_t SteamAPI_ISteamUser_GetAuthSessionTicket(void*, void* buffer, int32_t size, uint32_t* length, const void*) {
    *length = standIn.ticketLength;
    // The needed length is already stored here. With a 16-byte ticket and an 8-byte buffer, the
    // caller gets length 16 and handle 0, and no result is queued.
    if (static_cast<uint32_t>(size) < standIn.ticketLength) return 0;
    std::memset(buffer, 'T', standIn.ticketLength);
    // Bytes 0 to 3 repeat the handle 7 that is returned below, so the caller can match the result
    // to its request; bytes 4 to 7 carry the same result setting that stats requests report.
    std::vector<uint8_t> response(8);
    Put(response, 0, uint32_t{7});
    Put(response, 4, standIn.statsResult);
    standIn.due.emplace_back(163, response);
    return 7;
}

void SteamAPI_ISteamUser_CancelAuthTicket(void*, uint32_t) {
    ++standIn.counts["cancel"];
}

/// Ticket bytes that a test has not named for the user are invalid; no bytes at all the library refuses at once.
int32_t SteamAPI_ISteamUser_BeginAuthSession(void*, const void* ticket, int32_t length, uint64_t user) {
    ++standIn.counts["begin"];
    if (length <= 0) return kTicketInvalid;
    // The session opens before the ticket is compared, so even a wrong ticket holds it until it is
    // ended. A second begin for that user is refused and queues no verdict.
    if (!standIn.sessions.insert(user).second) return kDuplicateRequest;
    const auto valid = standIn.validTickets.find(user);
    const bool isValid = valid != standIn.validTickets.end() &&
                         valid->second == std::string(static_cast<const char*>(ticket), static_cast<size_t>(length));
    // Packed without padding: user in bytes 0 to 7, response in 8 to 11, user again in 12 to 19.
    std::vector<uint8_t> verdict(20);
    Put(verdict, 0, user);
    Put(verdict, 8, isValid ? kResponseOk : kResponseTicketInvalid);
    Put(verdict, 12, user);
    standIn.due.emplace_back(143, verdict);
    return kSessionBegun;
}

void SteamAPI_ISteamUser_EndAuthSession(void*, uint64_t user) {
    // Only a session that was open counts, so ending one twice adds one to "end".
    if (standIn.sessions.erase(user) != 0) ++standIn.counts["end"];
}

bool SteamAPI_ISteamUserStats_RequestCurrentStats(void*) {
    std::vector<uint8_t> received(20);
    Put(received, 8, standIn.statsResult);
    standIn.due.emplace_back(1101, received);
    return true;
}

bool SteamAPI_ISteamUserStats_StoreStats(void*) {
    ++standIn.counts["store"];
    return true;
}

uint32_t SteamAPI_ISteamUserStats_GetNumAchievements(void*) {
    return static_cast<uint32_t>(standIn.achievements.size());
}

const char* SteamAPI_ISteamUserStats_GetAchievementName(void*, uint32_t index) {
    return index < standIn.achievements.size() ? standIn.achievements[index].name.c_str() : "";
}

const char* SteamAPI_ISteamUserStats_GetAchievementDisplayAttribute(void*, const char* name, const char* key) {
    const Achievement* achievement = Find(name);
    if (!achievement) return "";
    const std::string wanted = key;
    if (wanted == "name") return achievement->display.c_str();
    if (wanted == "desc") return achievement->description.c_str();
    return wanted == "hidden" ? achievement->hidden.c_str() : "";
}

int32_t SteamAPI_ISteamUserStats_GetAchievementIcon(void*, const char* name) {
    Achievement* achievement = Find(name);
    if (!achievement) return 0;
    // An icon marked as fetched later gives 0 on the first call and queues its image; the flag is
    // then cleared, so the next call returns the image directly.
    if (!achievement->isFetchedLater) return achievement->image;
    achievement->isFetchedLater = false;
    std::vector<uint8_t> fetched(144);
    // At most 127 characters go into bytes 8 to 134; byte 135 stays zero from the vector's
    // initialisation and ends the string.
    std::strncpy(reinterpret_cast<char*>(fetched.data() + 8), name, 127);
    Put(fetched, 140, achievement->image);
    standIn.due.emplace_back(1109, fetched);
    return 0;
}

const char* SteamAPI_ISteamFriends_GetPersonaName(void*) {
    return "Stand-in Player";
}

// A stat is kept as a float or as a whole number; each call takes only its own kind.

bool SteamAPI_ISteamUserStats_GetStatFloat(void*, const char* name, float* value) {
    const auto found = standIn.floatStats.find(name);
    if (found == standIn.floatStats.end()) return false;
    *value = found->second;
    return true;
}

bool SteamAPI_ISteamUserStats_GetStatInt32(void*, const char* name, int32_t* value) {
    const auto found = standIn.intStats.find(name);
    if (found == standIn.intStats.end()) return false;
    *value = found->second;
    return true;
}

bool SteamAPI_ISteamUserStats_SetStatFloat(void*, const char* name, float value) {
    // Setting never creates a stat: a name that the test has not set up as a float is refused,
    // even if it exists as a whole number.
    if (!standIn.floatStats.contains(name)) return false;
    standIn.floatStats[name] = value;
    return true;
}

bool SteamAPI_ISteamUserStats_SetStatInt32(void*, const char* name, int32_t value) {
    if (!standIn.intStats.contains(name)) return false;
    standIn.intStats[name] = value;
    return true;
}

bool SteamAPI_ISteamUserStats_GetAchievementAndUnlockTime(void*, const char* name, bool* achieved,
                                                          uint32_t* unlockTime) {
    const Achievement* achievement = Find(name);
    if (!achievement) return false;
    *achieved = achievement->achieved;
    *unlockTime = achievement->unlockTime;
    return true;
}

bool SteamAPI_ISteamUserStats_SetAchievement(void*, const char* name) {
    Achievement* achievement = Find(name);
    if (!achievement) return false;
    achievement->achieved = true;
    return true;
}

bool SteamAPI_ISteamUserStats_ClearAchievement(void*, const char* name) {
    Achievement* achievement = Find(name);
    if (!achievement) return false;
    // The unlock time stays: after an unlock at 500 and a clear, the query gives not achieved and
    // 500.
    achievement->achieved = false;
    return true;
}

bool SteamAPI_ISteamUtils_GetImageSize(void*, int32_t image, uint32_t* width, uint32_t* height) {
    *width = *height = 2;
    return image != 0;
}

bool SteamAPI_ISteamUtils_GetImageRGBA(void*, int32_t image, uint8_t* buffer, int32_t size) {
    // Writes whole pixels only: a size of 16 fills four, and 18 leaves the last two bytes alone.
    // The image number's low byte is the first channel, so image 5 gives 05 20 30 FF and tests can
    // tell images apart.
    for (int32_t at = 0; at + 3 < size; at += 4) {
        const uint8_t pixel[4] = {static_cast<uint8_t>(image), 0x20, 0x30, 0xFF};
        std::memcpy(buffer + at, pixel, 4);
    }
    return true;
}

// What a test sets up and reads.

void SteamStandIn_Reset(bool isReady, int32_t statsResult, uint32_t ticketLength) {
    standIn.isReady = isReady;
    standIn.statsResult = statsResult;
    standIn.ticketLength = ticketLength;
    standIn.due.clear();
    standIn.achievements.clear();
    standIn.counts.clear();
    standIn.withholdsUser = false;
    standIn.validTickets.clear();
    standIn.sessions.clear();
    standIn.floatStats.clear();
    standIn.intStats.clear();
}

/// Takes effect when the library is started next.
void SteamStandIn_WithholdUser(bool withholds) {
    standIn.withholdsUser = withholds;
}

void SteamStandIn_AcceptTicket(uint64_t user, const char* ticket) {
    // One ticket per user; a second call replaces the first.
    standIn.validTickets[user] = ticket;
}

int SteamStandIn_Sessions() {
    return static_cast<int>(standIn.sessions.size());
}

void SteamStandIn_AddAchievement(const char* name, const char* display, const char* description, const char* hidden,
                                 int32_t image, bool isFetchedLater) {
    standIn.achievements.push_back({name, display, description, hidden, image, isFetchedLater});
}

void SteamStandIn_SetStat(const char* name, bool isFloat, float value) {
    if (isFloat) {
        standIn.floatStats[name] = value;
    } else {
        // The fraction is cut off, so 2.9 is kept as 2.
        standIn.intStats[name] = static_cast<int32_t>(value);
    }
}

float SteamStandIn_Stat(const char* name) {
    // A name set up in both kinds reads as its float.
    if (standIn.floatStats.contains(name)) return standIn.floatStats[name];
    return static_cast<float>(standIn.intStats[name]);
}

void SteamStandIn_Unlock(const char* name, uint32_t unlockTime) {
    if (Achievement* achievement = Find(name)) {
        achievement->achieved = true;
        achievement->unlockTime = unlockTime;
    }
}

bool SteamStandIn_Achieved(const char* name) {
    const Achievement* achievement = Find(name);
    return achievement && achievement->achieved;
}

int SteamStandIn_Count(const char* what) {
    // A name that has not been counted since the last reset reads as 0.
    return standIn.counts[what];
}

}  // extern "C"
