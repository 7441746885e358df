// The world's messages about its resources: the list of files that it announces (14) and the keep times of those
// that it wants loaded (255).

#include "api/zalk_client.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/to_client.h"

namespace orvak::client {

namespace {

void HandleResourceList(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::ResourceList> list = ReadMessage<to_client::ResourceList>(client, message);
    if (!list) return;
    ResourceTable& resources = client.resources;
    WorldSession& session = client.worldSession;
    client.owner.ResourcesReceived_CIO(false);
    if (session.resourceListsReceived++ == 0) {
        resources.waitRequested = true;
        resources.splashDelay = client.owner.BeginDelay_CIO(1, session.worldName);
    }
    resources.waiting = true;

    int available = 0, counted = 0;
    uint32_t id = resources.Count();
    for (const to_client::AnnouncedResource& entry : list->items) {
        ClientResource* record = resources.Add(id, entry.crc, entry.type);
        if (!record) break;
        if (record->flags.Has(ResourceFlag::kRequested)) {
            if (resources.RequestPriority(id, *record, session.effects, session.preload) == 0) {
                resources.Unwant(id);
            } else {
                ++counted;
            }
        } else {
            ++available;
            ++counted;
            if (record->PlainType() == RscType::kFont && !record->flags.Has(ResourceFlag::kMissing)) {
                resources.Announce(id);
            }
        }
        ++id;
    }
    if (counted > 0) {
        InternalDebugPrinter("Resource list received: %d of %d are already available.\n", available, counted);
    }
    resources.CheckRequired(false);
}

void HandlePreloadResources(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::PreloadResources> list = ReadMessage<to_client::PreloadResources>(client, message);
    if (!list) return;
    for (const to_client::ResourceToPreload& entry : list->items)
        client.resources.SetKeepTime(entry.id, entry.keepTime);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kResourceList, HandleResourceList},
    {MessageType::kPreloadResources, HandlePreloadResources},
};

}  // namespace

extern const MessageFamily kResourceMessages = kRows;

}  // namespace orvak::client
