// The world's images: made or changed (51, 53), deleted (52), and put in step with their atoms (205); and its
// missiles (37).

#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/to_client.h"

namespace orvak::client {

namespace {

using namespace to_client;

/// Where the world says that an image stands.
Cid CidOfCode(const ObjectCode& code) {
    // A kind not listed gives a null Cid, so the image has no place. kTurfAtPoint puts its id into
    // a kTurf Cid as it is, while kTurf goes through MakeTurfIndexCid, so the two must not be
    // swapped.
    switch (code.kind) {
        case ObjectCodeKind::kObj: return MakeObjCid(code.id);
        case ObjectCodeKind::kMob: return MakeMobCid(code.id);
        case ObjectCodeKind::kTurfAtPoint: return {CidKind::kTurf, code.id};
        case ObjectCodeKind::kArea: return MakeAreaCid(code.id);
        case ObjectCodeKind::kTurf: return MakeTurfIndexCid(code.id);
        default: return Cid::Null();
    }
}

// Serves both new and changed images. kCreates is handed to ShowImage, true for kImage and false
// for kImageChanged; when no image comes back, the message's contents are dropped.
template <typename Fields, bool kCreates>
void HandleImage(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Fields> shown = ReadMessage<Fields>(client, message);
    if (!shown) return;
    ClientImage* image = client.world.ShowImage(shown->image, shown->appearance, CidOfCode(shown->loc), kCreates);
    if (!image) return;
    // The list is built anew from the message, so one without contents hands the image an empty
    // list.
    std::vector<ServerRef> contents;
    for (const TaggedValue& value : shown->visContents)
        contents.push_back({static_cast<uint8_t>(value.tag), value.datum});
    client.world.SetImageContents(*image, std::move(contents));
}

void HandleImagesDeleted(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ImagesDeleted> gone = ReadMessage<ImagesDeleted>(client, message);
    if (!gone) return;
    for (const RecordNumber& image : gone->items) client.world.DeleteImage(image.id);
}

// Nothing is read from the message, as its arrival is the whole request. Several cell handlers run
// the same sync after their own changes.
void HandleImageSync(ZalkClientCore& client, const NetMsg&) {
    client.world.RunImageSync();
}

void HandleMissile(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Missile> missile = ReadMessage<Missile>(client, message);
    if (!missile) return;
    ClientWorld& world = client.world;
    Cid target = Cid::Null();
    // The target is kept when it is a mob or an obj that TouchMovable gives; otherwise the missile
    // is made with a null target. The end point is passed in both cases.
    if (missile->targetKind == MissileTarget::kMob || missile->targetKind == MissileTarget::kObj) {
        const MovableKind kind = missile->targetKind == MissileTarget::kMob ? MovableKind::kMob : MovableKind::kObj;
        if (world.TouchMovable(kind, missile->target, 0, false)) {
            target = kind == MovableKind::kMob ? MakeMobCid(missile->target) : MakeObjCid(missile->target);
        }
    }
    world.CreateMissile(missile->appearance, missile->startX, missile->startY, target, missile->endX, missile->endY);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kImage, HandleImage<ShowImage, true>},
    {MessageType::kImageChanged, HandleImage<ImageChanged, false>},
    {MessageType::kImagesDeleted, HandleImagesDeleted},
    {MessageType::kImageSync, HandleImageSync},
    {MessageType::kMissile, HandleMissile},
};

}  // namespace

extern const MessageFamily kImageMessages = kRows;

}  // namespace orvak::client
