#include "client/zalk_client_core.h"

#include "api/zalk_client.h"

namespace orvak::client {

namespace {
ZalkClientCore* theClient = nullptr;
}  // namespace

ZalkClientCore* TheClient() {
    return theClient;
}

ZalkClientCore::ZalkClientCore(ZalkClient& owner, TimeLib& timers) : owner(owner), timers(timers) {
    theClient = this;
    sendToWorld = [this](const NetMsg& message) { return connection.Send(message); };
}

ZalkClientCore::~ZalkClientCore() {
    if (theClient == this) theClient = nullptr;
}

void ZalkClientCore::AddToProfile(unsigned category, uint64_t time) {
    if (category >= kProfileCategories) return;
    ZalkLocker lock(profileLock);
    profile.totals[category] += time;
    ++profile.counts[category];
}

ZalkClientCore::Profile ZalkClientCore::ReadProfile() {
    ZalkLocker lock(profileLock);
    return profile;
}

void ZalkClientCore::ResetProfile() {
    ZalkLocker lock(profileLock);
    profile = {};
}

}  // namespace orvak::client
