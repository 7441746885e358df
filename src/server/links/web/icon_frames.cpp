/*
 * Numbers icon frames in a list kept with the world and serves a numbered frame as a PNG.
 * IconFrameOfResource hands out a frame's index in that list as its id, and ServeIconFrame turns
 * the id back into the frame, makes the picture on first need and redirects to its place under
 * "/cache/". Frames are added here and not removed, so an id stays good while the list lives.
 */
#include "server/links/web/icon_frames.h"

#include <string>
#include <vector>

#include "icons/formats/icon_files.h"
#include "server/links/web/http_server_link.h"
#include "server/model/world.h"
#include "server/model/world_extension.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

constexpr uint32_t kNoCrc = 0xFFFFFFFF;

/// One frame of an icon resource that a browser may ask for by its number, and its picture once made.
struct IconFrame {
    uint32_t resource = 0;
    std::string state;
    int direction = 0;  ///< Its index among the icon's directions.
    int frame = 0;
    uint32_t pictureCrc = kNoCrc;
};

struct IconFrames : WorldExtension {
    std::vector<IconFrame> frames;
};

std::vector<IconFrame>& Frames() {
    return world.extensions.Get<IconFrames>().frames;
}

std::optional<uint32_t> MakePicture(const IconFrame& frame) {
    const std::optional<std::vector<uint8_t>> icon = world.resources->ReadContents(frame.resource);
    if (!icon) return std::nullopt;
    const std::optional<PixBits> pixels =
        readPixels(IconSource(ByteView(*icon)), frame.state, frame.direction, frame.frame);
    const std::optional<IconFileBytes> png = pixels ? writePixels(IconType::kPng, *pixels) : std::nullopt;
    if (!png) return std::nullopt;
    return world.resources->FlashCache().AddBytes(ByteView(*png), "", RscType::kIcon);
}

}  // namespace

std::optional<uint32_t> IconFrameOfResource(uint32_t resource) {
    const CacheFile* file = world.resources->GetFile(resource);
    if (!file || !IsPictureRscType(file->type)) return std::nullopt;
    std::vector<IconFrame>& frames = Frames();
    // Asking again for the same resource gives the id it already has, so the list does not grow
    // and a picture already made is used again.
    for (uint32_t id = 0; id < frames.size(); ++id) {
        if (frames[id].resource == resource && frames[id].state.empty() && frames[id].direction == 0 &&
            frames[id].frame == 0) {
            return id;
        }
    }
    frames.push_back({.resource = resource});
    return static_cast<uint32_t>(frames.size() - 1);
}

void ServeIconFrame(HttpServerLink& link, std::optional<uint32_t> imageId) {
    std::vector<IconFrame>& frames = Frames();
    if (!imageId || *imageId >= frames.size()) return link.ReplyNotFound();
    // This reference points into the vector, so nothing may add a frame between here and its last
    // use below.
    IconFrame& frame = frames[*imageId];
    if (frame.pictureCrc == kNoCrc) {
        const std::optional<uint32_t> made = MakePicture(frame);
        if (!made) return link.ReplyNotFound();
        frame.pictureCrc = *made;
    }
    link.ReplyRedirect("/cache/" + std::to_string(frame.pictureCrc));
}

// An exchange changes nothing when both of its bits are set or neither is. Mode 2 turns north-east
// (5) into 6 with the first exchange and into 10, south-west, with the second.
uint8_t TurnDir(uint8_t mode, uint8_t direction) {
    constexpr uint8_t kNorth = 1, kSouth = 2, kEast = 4, kWest = 8;
    const auto exchange = [&direction](uint8_t a, uint8_t b) {
        const bool hasA = (direction & a) != 0;
        const bool hasB = (direction & b) != 0;
        if (hasA != hasB) direction ^= a | b;
    };
    switch (mode) {
        case 2: exchange(kNorth, kSouth), exchange(kEast, kWest); break;
        case 4: exchange(kNorth, kWest), exchange(kNorth, kSouth), exchange(kNorth, kEast); break;
        case 8: exchange(kNorth, kEast), exchange(kNorth, kSouth), exchange(kNorth, kWest); break;
        default: break;
    }
    return direction;
}

}  // namespace orvak::server
