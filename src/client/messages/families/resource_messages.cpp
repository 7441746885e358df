// The world's messages about its resources: the list of files that it announces (14) and the keep times of those
// that it wants loaded (255).

#include <algorithm>
#include <vector>

#include "api/zalk_client.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "client/resources/file_transfers.h"
#include "net/protocol/to_client.h"
#include "utils/strings/text_functions.h"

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
        resources.splashDelay = client.owner.BeginDelay_CIO(1, client.connection.SaveAddressText());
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

/// A resource of the world is to be acted on as an offered file of that action would be: run, shown, saved or loaded.
void RunResourceAction(ZalkClientCore& client, std::string_view action, uint32_t id) {
    QueryParams parsed;
    const std::optional<FileMode> mode = ClassifyFileAction(StrCat("action=", action), parsed);
    if (!mode) {
        InternalDebugPrinter("Action \"%.*s\" on resource %u is not carried out by this client\n",
                             static_cast<int>(action.size()), action.data(), id);
        return;
    }
    const ClientResource* record = client.resources.Get(id);
    if (!record)
        return InternalDebugPrinter("Action \"%.*s\" names no resource (%u)\n", static_cast<int>(action.size()),
                                    action.data(), id);
    if (*mode == FileMode::kRun) {
        AskToRunCacheFile(client, record->crc, {});
        return;
    }
    RunCacheFile(client, record->crc, *mode, {});
}

/// Pairs of an action and the resource that it is for, or of a name and the id of its resource.
void HandleResourceActions(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::ResourceNames> actions = ReadMessage<to_client::ResourceNames>(client, message);
    if (!actions) return;
    constexpr uint32_t kNoLongId = 0xFFFFFFFF;
    for (const to_client::NamedResource& pair : actions->items) {
        const uint32_t id = pair.id == kNoLongId ? kNoId : pair.id;
        // The world's answer to names that the client asked it for, or an action on a resource.
        if (client.lookups.IsWaitingFor(pair.name)) {
            client.lookups.ResolveNamed(pair.name, id);
        } else {
            RunResourceAction(client, pair.name, id);
        }
    }
}

/// A received file that waited while output was held.
void HandleRunCachedFile(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::RunCachedFile> file = ReadMessage<to_client::RunCachedFile>(client, message);
    if (!file) return;
    const auto mode = static_cast<FileMode>(file->mode);
    // A file runs without a question only where the player already agreed to run it.
    std::vector<uint32_t>& approved = client.resources.approvedRuns;
    const auto agreed = std::ranges::find(approved, file->crc);
    if (mode == FileMode::kRun && agreed == approved.end()) {
        AskToRunCacheFile(client, file->crc, file->text);
        return;
    }
    if (agreed != approved.end()) approved.erase(agreed);
    RunCacheFile(client, file->crc, mode, file->text);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kResourceList, HandleResourceList},
    {MessageType::kPreloadResources, HandlePreloadResources},
    {MessageType::kResourceNames, HandleResourceActions},
    {MessageType::kRunCachedFile, HandleRunCachedFile},
};

}  // namespace

extern const MessageFamily kResourceMessages = kRows;

}  // namespace orvak::client
