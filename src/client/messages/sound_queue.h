#pragma once

#include <cstdint>
#include <string_view>

#include "world_format/values/sound.h"

namespace orvak::client {

class ZalkClientCore;

/// Plays a sound, or keeps it until each of its files has arrived.
void PlayOrQueueSound(ZalkClientCore& client, Sound sound);
/// The sounds that waited for this file, in their order; one that still waits goes to the end of the queue.
void PlayQueuedSounds(ZalkClientCore& client, uint32_t resource);

/// Hands a file of the world to the front end to run, or keeps the request until the file has arrived.
void RunOrQueueFile(ZalkClientCore& client, uint32_t resource, std::string_view name);
/// Runs what waited for this file; once nothing waits, the browser pages that waited for them follow.
void RunReceivedFiles(ZalkClientCore& client, uint32_t resource);

}  // namespace orvak::client
