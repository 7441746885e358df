/*
 * Keeps each image on one doubly linked list, threaded by id through the image records, and moves
 * it between the lists of atoms and the parked list. `PlaceImage` does the moving, with
 * `ImageListOfCid` finding the head. When the server queues images, changes are written to the
 * pending fields and the id goes on `imageSyncQueue`; `RunImageSync` later applies them through
 * `SyncImage` and then attaches parked images whose atoms are now known. Otherwise changes take
 * effect at once. The `kParked` flag decides which head an image is unlinked from, so it must
 * agree with the list that holds it.
 */
#include "client/world/client_world.h"

#include "utils/diagnostics/debug_io.h"

// Images: the looks that the world attaches to atoms for some players. Each atom that can carry images heads a list of
// them in the order in which they were made; an image whose atom the client does not know yet waits on the parked
// list and is attached once the atom appears.

namespace orvak::client {

// Gives the head itself, so that callers can relink the list in place. Null means that the client
// has no such atom, and `PlaceImage` then parks the image.
uint32_t* ClientWorld::ImageListOfCid(Cid location) {
    switch (location.kind) {
        case CidKind::kMob:
        case CidKind::kObj: {
            ClientMovable* movable =
                GetMovable(location.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, location.index);
            return movable ? &movable->imageHead : nullptr;
        }
        case CidKind::kArea: {
            ClientArea* area = GetArea(location.index);
            return area ? &area->imageHead : nullptr;
        }
        case CidKind::kTurf: {
            // The index packs two coordinates: 0x00050003 is 3 from the low half and 5 from the
            // high half, on the level of the current window.
            MapCell* cell = GetMapCell(static_cast<uint16_t>(location.index),
                                       static_cast<uint16_t>(location.index >> 16), window.z);
            return cell ? &cell->imageHead : nullptr;
        }
        case CidKind::kTurfIndex: {
            MapCell* cell = CellAtMapIndex(location.index);
            return cell ? &cell->imageHead : nullptr;
        }
        default: return nullptr;
    }
}

// The image must be off every list, since its links are overwritten. The list runs by ascending
// `sortKey`: into keys 3, 7, 9 a key of 5 goes between 3 and 7, and another 7 goes behind the
// first.
void ClientWorld::AttachImage(ClientImage& image, uint32_t& head, Cid location) {
    // Before the first image made later; images made at once keep the order in which they came.
    uint32_t previous = kNoClientId;
    for (uint32_t current = head; current != kNoClientId;) {
        const ClientImage* other = images.Get(current);
        if (!other || other->sortKey > image.sortKey) break;
        previous = current;
        current = other->next;
    }
    image.previous = previous;
    // This must read the neighbour's `next` before the code below points it at the image.
    image.next = previous == kNoClientId ? head : images.Get(previous)->next;
    if (previous == kNoClientId) {
        head = image.id;
    } else {
        images.Get(previous)->next = image.id;
    }
    if (ClientImage* after = images.Get(image.next)) after->previous = image.id;
    image.location = location;
    mapChanged = true;
}

// `head` must belong to the list that holds the image, or that list would keep a head that is no
// longer on it. `location` stays as it was, and callers still read it afterwards.
void ClientWorld::UnlinkImage(ClientImage& image, uint32_t& head) {
    if (head == image.id) head = image.next;
    if (ClientImage* before = images.Get(image.previous)) before->next = image.next;
    if (ClientImage* after = images.Get(image.next)) after->previous = image.previous;
    image.next = image.previous = kNoClientId;
    image.flags.Clear(ImageFlag::kParked);
}

// The image must already be off its atom's list. Parked images are in no order; `AttachImage`
// sorts them again by `sortKey` when they return.
void ClientWorld::ParkImage(ClientImage& image) {
    if (image.flags.Has(ImageFlag::kParked)) return;
    image.previous = kNoClientId;
    image.next = parkedHead;
    if (ClientImage* after = images.Get(parkedHead)) after->previous = image.id;
    parkedHead = image.id;
    image.flags.Set(ImageFlag::kParked);
    image.location = Cid::Null();
}

void ClientWorld::ParkImagesOf(uint32_t& head) {
    while (ClientImage* image = images.Get(head)) {
        // `ParkImage` clears the location, so it is saved first and becomes the place that
        // `AttachParkedImages` looks for.
        const Cid wanted = image->location;
        UnlinkImage(*image, head);
        ParkImage(*image);
        image->pendingLocation = wanted;
    }
    head = kNoClientId;
}

namespace {

// A turf can be named by packed coordinates or by its map index; both count.
bool IsOnTurf(Cid location) {
    return location.kind == CidKind::kTurf || location.kind == CidKind::kTurfIndex;
}

}  // namespace

void ClientWorld::PlaceImage(ClientImage& image, Cid location) {
    if (image.flags.Has(ImageFlag::kParked)) {
        UnlinkImage(image, parkedHead);
    } else if (uint32_t* head = ImageListOfCid(image.location)) {
        UnlinkImage(image, *head);
    }
    image.pendingLocation = location;
    // The new head is looked up after unlinking, so placing an image again on the same atom also
    // works.
    if (uint32_t* head = ImageListOfCid(location)) {
        AttachImage(image, *head, location);
    } else {
        ParkImage(image);
        image.pendingLocation = location;
    }
}

ClientImage* ClientWorld::ShowImage(uint32_t id, uint32_t appearance, Cid location, bool create) {
    if (server.QueuesImages()) return QueueImageChange(id, appearance, location, create);
    bool created = false;
    ClientImage* image = create ? images.GetOrCreate(id, &created) : images.Get(id);
    if (!image) return nullptr;
    // The serial is given once, so an image keeps its rank among the others when it is moved or
    // its look changes.
    if (created) image->sortKey = imageSerial++;
    // The old appearance is needed for the comparison, so this comes before it is overwritten.
    if (appearance != image->appearance) {
        if (RestartAnimationIfChanged(image->appearance, appearance, image->animationStartTime))
            image->animationStartTick = tick;
    }
    image->appearance = image->pendingAppearance = appearance;
    ReferenceAppearance(appearance);
    PlaceImage(*image, location);
    if (IsOnTurf(location)) viewChanged = true;
    redraw = true;
    return image;
}

void ClientWorld::RemoveImage(uint32_t id) {
    ClientImage* image = images.Get(id);
    if (!image) return;
    // Unlinking must precede the erase: a neighbour that still named the erased id would cut the
    // list short there for `ImagesOn`.
    if (image->flags.Has(ImageFlag::kParked)) {
        UnlinkImage(*image, parkedHead);
    } else if (uint32_t* head = ImageListOfCid(image->location)) {
        UnlinkImage(*image, *head);
    }
    if (IsOnTurf(image->location)) viewChanged = true;
    ReplaceVisContents(image->visContents, {});
    images.Erase(id);
    redraw = true;
}

void ClientWorld::DeleteImage(uint32_t id) {
    if (!server.QueuesImages()) return RemoveImage(id);
    ClientImage* image = images.Get(id);
    if (!image) return;
    // The image stays in place until its sync. A `QueueImageChange` for the same id before then
    // clears the flag, and the record lives on with its old `sortKey`.
    image->flags.Set(ImageFlag::kDeletePending);
    image->pendingLocation = Cid::Null();
    QueueImageSync(*image);
    redraw = true;
}

void ClientWorld::SetImageContents(ClientImage& image, std::vector<ServerRef> contents) {
    if (!server.QueuesImages()) return ReplaceVisContents(image.visContents, std::move(contents));
    image.pendingVisContents = std::move(contents);
    if (image.pendingVisContents != image.visContents) QueueImageSync(image);
}

// Worlds that queue their images.

ClientImage* ClientWorld::QueueImageChange(uint32_t id, uint32_t appearance, Cid location, bool create) {
    bool created = false;
    ClientImage* image = create ? images.GetOrCreate(id, &created) : images.Get(id);
    if (!image) return nullptr;
    if (created) {
        // On no list until its first sync, which takes over all that is pending.
        image->sortKey = imageSerial++;
        image->flags.Set(ImageFlag::kReplacePending);
    }
    image->pendingAppearance = appearance;
    ReferenceAppearance(appearance);
    image->pendingLocation = location;
    // The moment of the change is kept, so that a new image's animation counts from here and not
    // from the later sync.
    image->pendingStartTick = tick;
    image->pendingStartTime = time;
    image->flags.Clear(ImageFlag::kDeletePending);
    QueueImageSync(*image);
    if (IsOnTurf(location) || IsOnTurf(image->location)) viewChanged = true;
    redraw = true;
    return image;
}

void ClientWorld::QueueImageSync(ClientImage& image) {
    // The flag keeps an id from being queued twice; several changes before one sync merge in the
    // pending fields.
    if (image.flags.Has(ImageFlag::kNeedsSync)) return;
    image.flags.Set(ImageFlag::kNeedsSync);
    imageSyncQueue.push_back(image.id);
}

void ClientWorld::SyncImage(ClientImage& image) {
    image.flags.Clear(ImageFlag::kNeedsSync);
    redraw = true;
    // Deletion wins over every other pending change. The record is gone after this call, so
    // nothing may touch `image` any more.
    if (image.flags.Has(ImageFlag::kDeletePending)) return RemoveImage(image.id);
    if (image.flags.Has(ImageFlag::kReplacePending)) {
        image.flags.Clear(ImageFlag::kReplacePending);
        image.appearance = image.pendingAppearance;
        image.animationStartTick = image.pendingStartTick;
        image.animationStartTime = image.pendingStartTime;
        ReplaceVisContents(image.visContents, image.pendingVisContents);
        PlaceImage(image, image.pendingLocation);
        return;
    }
    if (image.pendingAppearance != image.appearance) {
        if (RestartAnimationIfChanged(image.appearance, image.pendingAppearance, image.animationStartTime))
            image.animationStartTick = tick;
        image.appearance = image.pendingAppearance;
    }
    // A parked image waits for its atom, and `AttachParkedImages` finds it there.
    if (image.pendingLocation != image.location && !image.flags.Has(ImageFlag::kParked)) {
        PlaceImage(image, image.pendingLocation);
    }
    if (image.pendingVisContents != image.visContents) ReplaceVisContents(image.visContents, image.pendingVisContents);
}

void ClientWorld::RunImageSync() {
    if (server.QueuesImages()) {
        // Newest first, as the world made them.
        while (!imageSyncQueue.empty()) {
            const uint32_t id = imageSyncQueue.back();
            ClientImage* image = images.Get(id);
            // A queued id without a flagged image means that the queue and the flags disagree. The
            // flags are then taken as the truth: the ids are gathered first and looked up one by
            // one, as a sync can erase its record.
            if (!image || !image->flags.Has(ImageFlag::kNeedsSync)) {
                InternalBugPrinter("Image sync broken\n");
                imageSyncQueue.clear();
                std::vector<uint32_t> waiting;
                images.ForEach([&](ClientImage& other) {
                    if (other.flags.Has(ImageFlag::kNeedsSync)) waiting.push_back(other.id);
                });
                for (const uint32_t other : waiting) {
                    if (ClientImage* record = images.Get(other)) SyncImage(*record);
                }
                break;
            }
            // Popped before the sync, so that an id queued meanwhile is not the one removed. The
            // order here does not set the order of the lists: images made as 4, 7, 9 sync as 9, 7,
            // 4 and still list by `sortKey`.
            imageSyncQueue.pop_back();
            SyncImage(*image);
        }
    }
    AttachParkedImages();
}

void ClientWorld::AttachParkedImages() {
    for (uint32_t current = parkedHead; current != kNoClientId;) {
        ClientImage* image = images.Get(current);
        if (!image) break;
        // Read before unlinking, which clears the links.
        current = image->next;
        if (image->pendingLocation.IsNull()) continue;
        uint32_t* head = ImageListOfCid(image->pendingLocation);
        if (!head) continue;
        UnlinkImage(*image, parkedHead);
        AttachImage(*image, *head, image->pendingLocation);
        image->appearance = image->pendingAppearance;
        image->flags.Clear({ImageFlag::kNeedsSync, ImageFlag::kReplacePending});
    }
}

void ClientWorld::SetMapSize(uint16_t width, uint16_t height) {
    if (width == mapWidth && height == mapHeight) return;
    // Map indices depend on the map's size, so they are converted while the old size is still set:
    // tile 3, 2 on level 1 of a 20 by 20 map becomes (1 * 20 + 2) * 20 + 3 = 443. Tiles outside
    // the new size become null. Packed coordinates do not depend on the size and stay.
    images.ForEach([&](ClientImage& image) {
        for (Cid* place : {&image.location, &image.pendingLocation}) {
            if (place->kind != CidKind::kTurfIndex) continue;
            const std::optional<std::array<uint16_t, 3>> tile = TileOfMapIndex(place->index);
            if (!tile || (*tile)[0] >= width || (*tile)[1] >= height) {
                *place = Cid::Null();
                continue;
            }
            const auto [x, y, z] = *tile;
            place->index = (uint32_t{z} * height + y) * width + x;
        }
    });
    mapWidth = width;
    mapHeight = height;
    viewChanged = true;
}

std::vector<uint32_t> ClientWorld::ImagesOn(uint32_t head) const {
    std::vector<uint32_t> ids;
    // The count of live images bounds the walk, so links that form a ring cannot keep it going for
    // ever.
    for (uint32_t current = head; current != kNoClientId && ids.size() <= images.Live();) {
        const ClientImage* image = images.Get(current);
        if (!image) break;
        ids.push_back(current);
        current = image->next;
    }
    return ids;
}

}  // namespace orvak::client
