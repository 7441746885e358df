#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "net/protocol/map_tick_records.h"
#include "net/protocol/particle_entries.h"

// The objs and mobs in a client's view: the batches of messages 7 and 8, the eye of message 7, and the lists of what
// the client looks from or holds.

namespace orvak::to_client {

/// Where an object stands. 65535 each when its location is not on the map.
struct BatchPosition {
    BatchKey key;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;
};

struct BatchNext {
    BatchKey key;
    uint32_t next = kNoId;  ///< The next object in the chain of its location: the client's "container".
};

struct BatchDir {
    BatchKey key;
    uint8_t dir = 0;
};

struct BatchAppearance {
    BatchKey key;
    uint32_t appearance = kNoId;
};

struct BatchOffsets {
    BatchKey key;
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t z = 0;
};

struct BatchBounds {
    BatchKey key;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

struct BatchSteps {
    BatchKey key;
    int16_t x = 0;
    int16_t y = 0;
    float size = 0;
};

struct BatchVisContents {
    BatchKey key;
    std::vector<TaggedValue> contents;
};

/// The sections of a batch of objs (message 8) or mobs (message 7), each a count of at most 255 entries. A reader takes
/// the sections from 6 on only when the body goes on, so that a short batch still reads.
struct MovableChanges {
    static constexpr size_t kMostPerSection = 255;

    std::vector<BatchKey> gone;  ///< No longer in view.
    std::vector<BatchPosition> moved;
    std::vector<BatchNext> chained;
    std::vector<BatchDir> turned;
    std::vector<BatchAppearance> looks;
    std::vector<BatchOffsets> offsets;
    std::vector<BatchBounds> bounds;
    std::vector<BatchSteps> steps;
    std::vector<BatchVisContents> visContents;  ///< From `kLevelsSince`.
    std::vector<BatchParticles> particles;      ///< From `kParticlesSince`.
    bool more = false;                          ///< Another batch follows in this update.

    template <typename Wire>
    void Layout(Wire& wire, const PeerVersion& peer) {
        const uint32_t version = peer.version;
        Section(wire, peer, gone, [](BatchKey&) {});
        Section(wire, peer, moved, [&](BatchPosition& entry) {
            if (version >= kWordPositionsSince) {
                wire(entry.x, entry.y);
                if (version >= kLevelsSince) wire(entry.z);
            } else {
                wire.template As<int8_t>(entry.x);
                wire.template As<int8_t>(entry.y);
            }
        });
        Section(wire, peer, chained, [&](BatchNext& entry) { wire.RecordId(entry.next); });
        Section(wire, peer, turned, [&](BatchDir& entry) { wire(entry.dir); });
        Section(wire, peer, looks, [&](BatchAppearance& entry) { wire.RecordId(entry.appearance); });
        if (!wire.HasMore()) return;
        Section(wire, peer, offsets, [&](BatchOffsets& entry) {
            wire(entry.x, entry.y);
            if (version >= kViewOffsetsInEyeUntil) wire(entry.w);
            wire(entry.z);
        });
        if (!wire.HasMore()) return;
        Section(wire, peer, bounds, [&](BatchBounds& entry) { wire(entry.x, entry.y, entry.width, entry.height); });
        if (!wire.HasMore()) return;
        Section(wire, peer, steps, [&](BatchSteps& entry) {
            wire(entry.x, entry.y);
            if (version >= kViewOffsetsInEyeUntil) wire(entry.size);
        });
        if (version >= kLevelsSince && wire.HasMore()) {
            Section(wire, peer, visContents,
                    [&](BatchVisContents& entry) { wire.template Counted<uint16_t>(entry.contents); });
        }
        if (version >= kParticlesSince && wire.HasMore()) {
            Section(wire, peer, particles, [&](BatchParticles& entry) { LayoutParticleSet(wire, entry); });
        }
        if (wire.HasMore()) wire(more);
    }

    size_t EntryCount() const {
        return gone.size() + moved.size() + chained.size() + turned.size() + looks.size() + offsets.size() +
               bounds.size() + steps.size() + visContents.size() + particles.size();
    }

private:
    static BatchKey& KeyOf(BatchKey& key) { return key; }
    template <typename Entry>
    static BatchKey& KeyOf(Entry& entry) {
        return entry.key;
    }

    template <typename Wire, typename Entry, typename Fields>
    static void Section(Wire& wire, const PeerVersion& peer, std::vector<Entry>& entries, Fields&& fields) {
        auto count = static_cast<uint8_t>(std::min(entries.size(), kMostPerSection));
        wire(count);
        if constexpr (std::remove_reference_t<Wire>::kReads) entries.resize(wire.CanHold(count) ? count : 0);
        for (size_t index = 0; index < count && index < entries.size(); ++index) {
            BatchKey& key = KeyOf(entries[index]);
            wire.RecordId(key.id);
            if (peer.version >= kSerialsSince) wire(key.serial);
            fields(entries[index]);
        }
    }
};

/// The bits of message 7's first byte.
enum class EyeField : uint8_t {
    kFresh = 0x01,  ///< Always set: the list of mobs that stand in the client's area is rebuilt.
    kX = 0x02,      ///< The sight position and the centre on x; with `kY`, the eye block too.
    kY = 0x04,
    kCornerX = 0x08,
    kCornerY = 0x10,
    kSight = 0x20,  ///< The sight word fits in a byte.
    kArea = 0x40,
    kExtras = 0x80,  ///< A byte of `EyeExtra` follows.
};
using EyeFields = Flags<EyeField>;

/// The bits of message 7's second byte.
enum class EyeExtra : uint8_t {
    kSeeInDark = 0x01,
    kSeeInvisible = 0x02,
    kLongSight = 0x04,
    kViewerOffsets = 0x08,  ///< The pixel offsets of the eye's appearance.
    kClientPixels = 0x10,   ///< The client's own pixel offset.
    kViewShift = 0x20,      ///< The view's offset with the client's pixel offset, and the client's pixel w and z.
    kEdgeLimit = 0x40,
};
using EyeExtras = Flags<EyeExtra>;

/// Message 7: where the client looks from and what it can see, then a batch of the mobs in view.
struct EyeAndMobs {
    static constexpr MessageType kType = MessageType::kEyeAndMobs;

    PeerVersion peer;  ///< Not sent.

    EyeFields fields{EyeField::kFresh};
    EyeExtras extras;

    uint16_t sightX = 0;  ///< The tile of the player's mob, from which ranges are counted.
    uint16_t centreX = 0;
    uint16_t sightY = 0;
    uint16_t centreY = 0;

    // The eye block, with `kX` or `kY`.
    bool eyeIsPlayer = true;            ///< The eye is the client's mob, or inside it.
    ValueTag eyeTag = ValueTag::kNull;  ///< Otherwise the outermost movable that holds the eye.
    uint32_t eyeId = kNoId;
    uint8_t eyeMode = 0;       ///< How the eye follows, in pixels or tiles.
    uint64_t viewerFlags = 0;  ///< The flag word of the eye's appearance; 0 without one.
    float glide = 0;
    float step = 0;
    uint16_t viewerX = kNoId;  ///< The eye's turf; 65535 each without an appearance.
    uint16_t viewerY = kNoId;

    /// Until `kViewOffsetsInEyeUntil`: the view's offset with the client's pixel offset, and the pixel z.
    std::array<uint16_t, 3> viewOffset{};

    uint16_t cornerX = 0;  ///< Of the window in which the objs and mobs of the batches stand.
    uint16_t cornerY = 0;
    uint32_t sight = 0;  ///< The `sight` bits, with `see_infrared` as 0x10000.
    ShownValue<> area;

    uint8_t seeInDark = 0;
    uint8_t seeInvisible = 0;
    std::array<int16_t, 4> viewerOffsets{};  ///< x, y, w, z.
    std::array<uint16_t, 2> clientPixels{};
    std::array<uint16_t, 4> viewShift{};
    std::array<int16_t, 4> edgeLimit{};  ///< In tiles: the lowest x and y, and the highest.

    MovableChanges mobs;

    /// From the fields that are set: `kSight` while the sight word fits in a byte, `kLongSight` otherwise.
    template <typename Wire>
    void Layout(Wire& wire) {
        const uint32_t version = peer.version;
        if constexpr (!Wire::kReads) fields.Set(EyeField::kExtras, !extras.IsEmpty());
        uint8_t low = fields.Bits();
        wire(low);
        fields = EyeFields::FromBits(low);
        uint8_t high = extras.Bits();
        const bool hasEyeBlock = fields.Has(EyeField::kX) || fields.Has(EyeField::kY);
        if (fields.Has(EyeField::kX)) wire(sightX, centreX);
        if (fields.Has(EyeField::kY)) wire(sightY, centreY);
        if (hasEyeBlock && version >= kEyeBlockSince) LayoutEye(wire);
        if (version >= kEyeBlockSince && version < kViewOffsetsInEyeUntil) {
            if (version >= kWordOffsetsSince) {
                wire(viewOffset);
            } else {
                wire.template As<int8_t>(viewOffset[0]);
                wire.template As<int8_t>(viewOffset[1]);
            }
        }
        if (fields.Has(EyeField::kCornerX)) wire(cornerX);
        if (fields.Has(EyeField::kCornerY)) wire(cornerY);
        if (fields.Has(EyeField::kSight)) wire.template As<uint8_t>(sight);
        if (fields.Has(EyeField::kArea)) wire(area);
        if (fields.Has(EyeField::kExtras)) {
            wire(high);
            extras = EyeExtras::FromBits(high);
            LayoutExtras(wire);
        }
        mobs.Layout(wire, peer);
    }

private:
    template <typename Wire>
    void LayoutEye(Wire& wire) {
        const uint32_t version = peer.version;
        wire(eyeIsPlayer);
        if (peer.build >= kEyeTargetBuild) {
            if (!eyeIsPlayer) {
                wire.template As<uint8_t>(eyeTag);
                wire(eyeId);
            }
            wire(eyeMode);
        }
        auto lowFlags = static_cast<uint32_t>(viewerFlags);
        auto highFlags = static_cast<uint32_t>(viewerFlags >> 32);
        wire(lowFlags);
        if (version >= kParticlesSince) wire(highFlags);
        viewerFlags = uint64_t{highFlags} << 32 | lowFlags;
        if (version >= kFloatGlidesSince) {
            wire(glide);
            if (version > kParticlesSince || peer.build >= kStepGlideBuild) wire(step);
        } else {
            LayoutWholeGlide(wire, version >= kWordOffsetsSince);
        }
        wire(viewerX, viewerY);
    }

    template <typename Wire>
    void LayoutWholeGlide(Wire& wire, bool wide) {
        auto whole = static_cast<uint16_t>(glide > 0 ? std::min(glide, float{UINT16_MAX}) : 0);
        if (wide) {
            wire(whole);
        } else {
            wire.template As<uint8_t>(whole);
        }
        glide = whole;
    }

    template <typename Wire>
    void LayoutExtras(Wire& wire) {
        const uint32_t version = peer.version;
        if (extras.Has(EyeExtra::kSeeInDark)) wire(seeInDark);
        if (extras.Has(EyeExtra::kSeeInvisible)) wire(seeInvisible);
        if (extras.Has(EyeExtra::kLongSight)) wire(sight);
        if (extras.Has(EyeExtra::kViewerOffsets)) {
            if (version >= kWordOffsetsSince) {
                wire(viewerOffsets[0], viewerOffsets[1]);
                if (version >= kViewOffsetsInEyeUntil) wire(viewerOffsets[2]);
                wire(viewerOffsets[3]);
            } else {
                wire.template As<int8_t>(viewerOffsets[0]);
                wire.template As<int8_t>(viewerOffsets[1]);
            }
        }
        if (extras.Has(EyeExtra::kClientPixels)) wire(clientPixels);
        if (extras.Has(EyeExtra::kViewShift)) wire(viewShift);
        if (extras.Has(EyeExtra::kEdgeLimit)) wire(edgeLimit);
    }
};

/// Message 8: a batch of the objs in view.
struct ObjBatch {
    static constexpr MessageType kType = MessageType::kObjBatch;
    enum Field : uint8_t { kFresh = 0x01, kCornerX = 0x02, kCornerY = 0x04 };

    PeerVersion peer;  ///< Not sent.

    uint8_t fields = kFresh;
    uint16_t cornerX = 0;
    uint16_t cornerY = 0;
    MovableChanges objs;

    void Layout(auto& wire) {
        wire(fields);
        if (fields & kCornerX) wire(cornerX);
        if (fields & kCornerY) wire(cornerY);
        objs.Layout(wire, peer);
    }
};

/// Message 33, while the client looks from inside something that is not a turf: what it stands in and which mobs are
/// there beside it.
struct AreaMobs {
    static constexpr MessageType kType = MessageType::kAreaMobs;
    enum Field : uint8_t { kFresh = 0x01, kSeeing = 0x02 };
    static constexpr uint8_t kLongSight = 0x80;

    uint8_t fields = kFresh;
    uint8_t seeInDark = 0;  ///< With `kSeeing`.
    uint8_t seeInvisible = 0;
    uint32_t sight = 0;  ///< Sent as a byte while it is below `kLongSight`.
    ShownValue<> container;
    ContentsChange mobs;

    void Layout(auto& wire) {
        wire(fields);
        if (fields & kSeeing) wire(seeInDark, seeInvisible);
        auto shortSight = static_cast<uint8_t>(sight < kLongSight ? sight : kLongSight);
        wire(shortSight);
        if (shortSight & kLongSight) {
            wire(sight);
        } else {
            sight = shortSight;
        }
        wire(container, mobs);
    }
};

/// Message 34: the objs in the container that the client looks from.
struct AreaObjs {
    static constexpr MessageType kType = MessageType::kAreaObjs;
    ContentsChange objs;
    void Layout(auto& wire) { wire(objs); }
};

/// Message 10: what the client's mob holds.
struct OwnContents {
    static constexpr MessageType kType = MessageType::kOwnContents;
    ContentsChange objs;
    ContentsChange mobs;
    void Layout(auto& wire) { wire(objs, mobs); }
};
using ObjsDeleted = RecordList<MessageType::kObjsDeleted>;
using MobsDeleted = RecordList<MessageType::kMobsDeleted>;
/// The client is to forget what it knows of them and ask again.
using ObjsReset = RecordList<MessageType::kObjsReset>;
using MobsReset = RecordList<MessageType::kMobsReset>;

}  // namespace orvak::to_client
