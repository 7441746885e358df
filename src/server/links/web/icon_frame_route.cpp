/*
 * Chooses which web image record shows an object's icon at a given moment, and serves a record as
 * a PNG. IconFrameAt finds the first record of the state, steps on to the direction and then to
 * the frame, and returns a record id. When a browser asks for that id, ServeIconFrame draws the
 * picture on first need, keeps its CRC in the record and redirects to "/cache/". The two share the
 * records of WebImages(), which also remember the last frame chosen.
 */
#include "server/links/web/icon_frame_route.h"

#include <cmath>
#include <string>

#include "icons/formats/icon_files.h"
#include "icons/model/icon_directions.h"
#include "server/links/web/http_server_link.h"
#include "server/model/tables/web_images.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

constexpr uint8_t kSouthDir = 2;
constexpr uint8_t kNoTurn = 1;

std::optional<uint32_t> MakePicture(const WebImageRecord& record) {
    const std::optional<std::vector<uint8_t>> icon = world.resources->ReadContents(record.resource);
    if (!icon) return std::nullopt;
    const std::optional<PixBits> pixels =
        readPixels(IconSource(ByteView(*icon)), StringText(record.state), record.dir, record.frame);
    const std::optional<IconFileBytes> png = pixels ? writePixels(IconType::kPng, *pixels) : std::nullopt;
    if (!png) return std::nullopt;
    return world.resources->FlashCache().AddBytes(ByteView(*png), "", RscType::kIcon);
}

/// The first record of the state, registering the icon's states when they are not yet.
WebImageRecord* FirstOfState(ResourceId resource, StringId state, bool isMoving) {
    WebImagePool& pool = WebImages();
    WebImageRecord key;
    key.resource = resource;
    key.state = state;
    key.kind = isMoving ? WebImageRecord::Kind::kMovementState : WebImageRecord::Kind::kState;
    std::optional<uint32_t> found = pool.FindKey(key);
    if (!found) {
        const WebIconEntry* entry = pool.FindEntry(resource);
        // An entry marked as failed is not registered again, so a bad icon does not cost a new
        // attempt at each request.
        if (entry && entry->hasFailed) return nullptr;
        RegisterWebIconStates(resource);
        found = pool.FindKey(key);
    }
    return found ? pool.Find(*found) : nullptr;
}

WebImageRecord* Step(WebImageRecord* record, int steps) {
    for (; record && steps > 0; --steps) record = WebImages().Find(record->next);
    return record;
}

/// The frame of an animated state that shows at `time`: walking forward by the frames' delays, and then back the same
/// way, which only a state that rewinds has time left over for.
WebImageRecord* FrameAt(WebImageRecord& first, float time) {
    // A cycle of zero makes fmod give NaN; the comparisons below are then false and the first
    // frame is returned.
    float left = std::fmod(std::max(time, 0.0f), first.cycle);
    WebImageRecord* frame = &first;
    uint16_t index = 0;
    for (; index + 1 < first.frames && left >= frame->delay; ++index) {
        WebImageRecord* next = WebImages().Find(frame->next);
        if (!next) break;
        left -= frame->delay;
        frame = next;
    }
    // With delays of 1, 2 and 3 and a cycle of 8, time 6.5 leaves 3.5 at the third frame, so one
    // step back leaves 0.5 and the second frame shows. With a cycle of 6, less than 3 is left at
    // the third frame and this loop does nothing.
    for (; index > 0 && left >= frame->delay; --index) {
        WebImageRecord* previous = WebImages().Find(frame->previous);
        if (!previous) break;
        left -= frame->delay;
        frame = previous;
    }
    return frame;
}

}  // namespace

std::optional<uint32_t> IconFrameAt(const IconFrameRequest& request) {
    if (request.resource == kNoId) return std::nullopt;
    if (WebIconEntry* entry = WebImages().FindEntry(request.resource)) entry->useTime = std::time(nullptr);
    WebImageRecord* record = FirstOfState(request.resource, request.state, request.isMoving);
    if (!record) return std::nullopt;
    if (record->dirs > 1) {
        const int turned = IconDirIndex(TurnDir(request.turnMode, request.dir));
        const int fallback = IconDirIndex(request.fallbackDir);
        // A state's records run frame by frame within each direction.
        const int steps = record->dirs > turned ? turned : fallback;
        // With 4 directions of 3 frames, index 2 lies 6 records on. Index 6 does not exist there,
        // so a fallback index of 1 is taken, 3 records on. When the fallback is out of range too,
        // the record stays in the first direction.
        if (record->dirs > fallback) record = Step(record, steps * record->frames);
    }
    if (!record) return std::nullopt;
    if (record->frames < 2 || (!request.isMoving && record->kind == WebImageRecord::Kind::kMovementState)) {
        return record->id;
    }
    float time = world.time;
    // States that loop without end run on the world's clock, so objects showing them stay in step;
    // the rest count from their own start. Moving at world time 50 with t1 40 and t2 30 gives 10.
    if (record->loops != 0 || request.isMoving || request.isTimed) {
        time -= request.isMoving && request.t1 > request.t2 ? request.t1 : request.t2;
    }
    // Requests for this state and direction at the same time value share the frame already found.
    if (time == record->lastTime && record->lastChosen != WebImageRecord::kNone32) return record->lastChosen;
    record->lastTime = time;
    WebImageRecord* chosen = record;
    // A limited animation that has run out holds still: on its first frame when it rewinds, else
    // on its last.
    if (record->loops != 0 && time >= record->playTime) {
        const bool rewinds = (record->stateFlags & 1) != 0;
        chosen = rewinds ? record : Step(record, record->frames - 1);
    } else {
        chosen = FrameAt(*record, time);
    }
    if (!chosen) return std::nullopt;
    record->lastChosen = chosen->id;
    return chosen->id;
}

std::optional<uint32_t> IconFrameOfResource(uint32_t resource) {
    const std::optional<uint32_t> frame = IconFrameAt({.resource = static_cast<ResourceId>(resource),
                                                       .fallbackDir = kSouthDir,
                                                       .dir = kSouthDir,
                                                       .turnMode = kNoTurn});
    if (frame) return frame;
    const WebIconEntry* entry = WebImages().FindEntry(static_cast<ResourceId>(resource));
    if (entry && entry->firstFrame != WebImageRecord::kNone32) return entry->firstFrame;
    return std::nullopt;
}

void ServeIconFrame(HttpServerLink& link, std::optional<uint32_t> imageId) {
    WebImageRecord* record = imageId ? WebImages().Find(*imageId) : nullptr;
    if (!record) return link.ReplyNotFound();
    if (record->pictureCrc == WebImageRecord::kNone32) {
        const std::optional<uint32_t> made = MakePicture(*record);
        if (!made) return link.ReplyNotFound();
        record = WebImages().Find(*imageId);
        record->pictureCrc = *made;
    }
    link.ReplyRedirect("/cache/" + std::to_string(record->pictureCrc));
}

// Each exchange flips both bits when exactly one of them is set. In mode 4, west (8) becomes north
// (1), then south (2), and the third exchange finds neither bit. The order decides which way the
// turn goes: mode 8 runs the same exchanges backwards.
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
