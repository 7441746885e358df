// The world's sounds (109), which wait for their files, and the files that it asks the client to run (254).

#include <algorithm>
#include <array>
#include <list>

#include "api/zalk_client.h"
#include "client/console/display_effects.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "client/messages/sound_queue.h"
#include "client/resources/file_transfers.h"
#include "net/protocol/sound_message.h"
#include "net/protocol/to_client.h"

namespace orvak::client {

namespace {

/// The effects without which no sound is played.
constexpr uint8_t kSoundEffects = DisplayEffects::kMusic | DisplayEffects::kSound;

std::array<uint32_t, 3> FilesOf(const Sound& sound) {
    return {sound.file, sound.secondFile, sound.thirdFile};
}

void HandleSound(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Sound> sound = DecodeSound(message.Body());
    if (!sound) {
        InternalBugPrinter("Message %hu from the world could not be read (%u bytes)\n", message.type.number,
                           message.Length());
        return;
    }
    ClampSoundEffects(*sound);
    PlayOrQueueSound(client, std::move(*sound));
}

/// Message 254: one file to run after another, to the end of the body.
void HandleRunFiles(ZalkClientCore& client, const NetMsg& message) {
    MessageReader reader(message.Body(), FormatOf(client));
    std::vector<to_client::BrowseResource> files;
    while (reader.HasMore() && reader.Ok()) files.emplace_back().Layout(reader);
    if (!reader.Ok()) {
        return InternalBugPrinter("Message %hu from the world could not be read (%u bytes)\n", message.type.number,
                                  message.Length());
    }
    for (const to_client::BrowseResource& file : files) RunOrQueueFile(client, file.id, file.name);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kSound, HandleSound},
    {MessageType::kBrowseResource, HandleRunFiles},
};

}  // namespace

void PlayOrQueueSound(ZalkClientCore& client, Sound sound) {
    if (sound.file == kNoClientId) return client.owner.PlaySound_CIO(sound);
    bool waits = false;
    for (uint32_t file : FilesOf(sound)) {
        if (file == kNoClientId) continue;
        const ClientResource* record = client.resources.Get(file);
        if (!record || record->flags.Has(ResourceFlag::kMissing)) {
            client.resources.RegisterSound(file);
            waits = true;
        }
    }
    if (waits) return client.worldSession.pendingSounds.push_back(std::move(sound));
    if (client.effects.Effective() & kSoundEffects) client.owner.PlaySound_CIO(sound);
}

void PlayQueuedSounds(ZalkClientCore& client, uint32_t resource) {
    std::list<Sound> waiting;
    std::list<Sound>& queue = client.worldSession.pendingSounds;
    for (auto sound = queue.begin(); sound != queue.end();) {
        const std::array<uint32_t, 3> files = FilesOf(*sound);
        if (std::ranges::find(files, resource) != files.end()) {
            waiting.splice(waiting.end(), queue, sound++);
        } else {
            ++sound;
        }
    }
    for (Sound& sound : waiting) PlayOrQueueSound(client, std::move(sound));
}

void RunOrQueueFile(ZalkClientCore& client, uint32_t resource, std::string_view name) {
    ClientResource* record = client.resources.Get(resource);
    if (!record) return;
    if (record->flags.Has(ResourceFlag::kMissing) || record->flags.Has(ResourceFlag::kRequested)) {
        std::vector<std::pair<uint32_t, std::string>>& runs = client.worldSession.runWhenReceived;
        const std::pair<uint32_t, std::string> entry{resource, std::string(name)};
        const auto place = std::ranges::lower_bound(runs, entry);
        if (place == runs.end() || *place != entry) runs.insert(place, entry);
        client.world.pendingRequest = true;
        return;
    }
    RunCacheFile(client, record->crc, FileMode::kBrowseResource, name);
}

void RunReceivedFiles(ZalkClientCore& client, uint32_t resource) {
    std::vector<std::pair<uint32_t, std::string>>& runs = client.worldSession.runWhenReceived;
    std::vector<std::pair<uint32_t, std::string>> due;
    std::erase_if(runs, [&](const auto& entry) {
        if (entry.first != resource) return false;
        due.push_back(entry);
        return true;
    });
    for (const auto& [id, name] : due) RunOrQueueFile(client, id, name);
    if (!due.empty() && runs.empty()) client.dispatcher.ReplayRuns();
}

extern const MessageFamily kSoundMessages = kRows;

}  // namespace orvak::client
