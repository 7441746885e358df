#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "icons/effects/filter_record.h"
#include "net/protocol/cell_runs.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/to_client.h"
#include "net/protocol/wire_values.h"

// What a world tells a client of its map once a tick: the window of cells, the eye, the objs and mobs in view, the
// images and the visual contents. Which fields travel depends on the other side's version and build: a writer sets
// `peer` to the client's, a reader to the world's, and passes the struct to `DecodeMessage` as a prototype.
//
// An "id" here is a record id, in the width that the link settled on (`WireFormat::wideRecordIds`); a reader refuses
// one above `kMaxTableSize`. Coordinates are cells from 0, with y growing upwards.

namespace orvak::to_client {

/// The version and build of the other side of the link.
using PeerVersion = FilterRecordFormat;

/// The versions from which the map messages carry a field.
enum MapVersion : uint32_t {
    kEyeBlockSince = 341,          ///< Message 7 names the eye; before, the eye was the player's mob.
    kSerialsSince = 447,           ///< An obj's or mob's id comes with its serial.
    kWordOffsetsSince = 455,       ///< Glide sizes and view offsets as u16; before, as bytes.
    kWordPositionsSince = 463,     ///< Positions on the map as u16; before, as bytes from the window's corner.
    kChangedCellsSince = 505,      ///< Message 241.
    kCountedListsSince = 507,      ///< A shown list carries its items.
    kFloatGlidesSince = 509,       ///< Glide sizes as floats, animation flags.
    kViewOffsetsInEyeUntil = 511,  ///< Until then, message 7 carries the view's pixel offset; from then, pixel w.
    kLevelsSince = 512,            ///< Positions carry z; visual contents are sent.
    kParticlesSince = 514,         ///< Particle sets; the eye's high flag word.
};

/// The builds from which the map messages carry a field.
enum MapBuild : uint32_t {
    kStepGlideBuild = 1546,     ///< The eye's step size, also from version 515 on.
    kEyeTargetBuild = 1553,     ///< Message 7 names the eye when it is not the player's mob.
    kGroupedStepsBuild = 1562,  ///< Every animation step names its group.
};

/// An object id.
struct RecordNumber {
    uint32_t id = kNoId;
    void Layout(auto& wire) { wire.RecordId(id); }
    friend bool operator==(RecordNumber, RecordNumber) = default;
};

struct IdAndAppearance {
    uint32_t id = kNoId;
    uint32_t appearance = kNoId;
    void Layout(auto& wire) {
        wire.RecordId(id);
        wire.RecordId(appearance);
    }
    friend bool operator==(IdAndAppearance, IdAndAppearance) = default;
};

/// What changed in a list of objects that a client holds: those that left it, from the list's end towards its start,
/// and those that joined it or changed their appearance, in list order.
struct ContentsChange {
    std::vector<RecordNumber> removed;
    std::vector<IdAndAppearance> changed;
    void Layout(auto& wire) {
        wire.template Counted<uint16_t>(removed);
        wire.template Counted<uint16_t>(changed);
    }
    bool IsEmpty() const { return removed.empty() && changed.empty(); }
};

// Objs and mobs.

/// The head of every entry of a batch.
struct BatchKey {
    uint32_t id = kNoId;
    uint16_t serial = 0;  ///< Of the object's record, so that a reused id can be told from the old one.
    friend bool operator==(BatchKey, BatchKey) = default;
};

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

/// An object's particle set: `kNoId` for none, else the datum and the record that describes it (see
/// `WriteParticlesRecord`), from its head length to its closing zero.
struct BatchParticles {
    BatchKey key;
    uint32_t set = kNoId;
    ByteView record;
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
            Section(wire, peer, particles, [&](BatchParticles& entry) { LayoutParticles(wire, entry); });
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

    /// A reader walks the record by its lengths, so that it can be taken whole without knowing its fields.
    template <typename Wire>
    static void LayoutParticles(Wire& wire, BatchParticles& entry) {
        wire(entry.set);
        if (entry.set == kNoId) return;
        if constexpr (!std::remove_reference_t<Wire>::kReads) {
            wire.Rest(entry.record);
        } else {
            const ByteView rest = wire.Unread();
            uint16_t headLength = 0;
            wire(headLength);
            wire.Skip(headLength);
            constexpr uint8_t kNoGenerator = 0xFF;
            while (wire.Ok()) {
                uint16_t name = 0;
                wire(name);
                if (name == 0) break;
                uint8_t kind = 0;
                wire(kind);
                if (kind == kNoGenerator) continue;
                uint16_t length = 0;
                wire(length);
                wire.Skip(length);
            }
            entry.record = rest.first(rest.size() - wire.Remaining());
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

/// One id after another, to the end of the body.
template <MessageType kMessageType>
using RecordList = ItemList<kMessageType, RecordNumber>;

using ObjsDeleted = RecordList<MessageType::kObjsDeleted>;
using MobsDeleted = RecordList<MessageType::kMobsDeleted>;
/// The client is to forget what it knows of them and ask again.
using ObjsReset = RecordList<MessageType::kObjsReset>;
using MobsReset = RecordList<MessageType::kMobsReset>;

// The window of cells.

/// Where a window of cells stands.
struct CellCorner {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;
    friend bool operator==(CellCorner, CellCorner) = default;
};

/// What a reader of a window message knows before it reads: the size of its window, that of the map, and where the
/// window stood before (nothing when it stood nowhere).
struct CellWindowShape {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t mapWidth = 0;
    uint16_t mapHeight = 0;
    std::optional<CellCorner> previous;

    CellBox BoxAt(CellCorner corner) const {
        return CellBox{corner.x, corner.y, width, height}.OnMap(mapWidth, mapHeight);
    }
};

/// Messages 18, 20 and 97: the window moves to `corner`, and the turf appearance of every cell that is new to it
/// follows in the cell walk, as one stream of ids. 18 sends the whole window; 97 also, to another level.
template <MessageType kMessageType>
struct WindowCells {
    static constexpr MessageType kType = kMessageType;
    static constexpr bool kWhole = kMessageType != MessageType::kMapWindowMoved;

    CellWindowShape shape;  ///< Not sent: what a reader needs.

    CellCorner corner;
    std::vector<uint32_t> turfs;

    /// The cells whose turfs follow, on the map.
    CellBox NewBox() const { return shape.BoxAt(corner); }
    std::optional<CellBox> OldBox() const {
        if (kWhole || !shape.previous || shape.previous->z != corner.z) return std::nullopt;
        return shape.BoxAt(*shape.previous);
    }

    void Layout(auto& wire) {
        wire(corner.x, corner.y, corner.z);
        LayoutIdRuns(wire, turfs, CountNewCells(NewBox(), OldBox()));
    }
};

using MapWindow = WindowCells<MessageType::kMapWindow>;
using MapWindowMoved = WindowCells<MessageType::kMapWindowMoved>;
using MapLevel = WindowCells<MessageType::kMapLevel>;

/// Messages 32 and 102: one id for each new cell of the last window message, in the cell walk.
template <MessageType kMessageType>
struct NewCellIds {
    static constexpr MessageType kType = kMessageType;

    size_t cellCount = 0;  ///< Not sent: the new cells of the window message before, 0 when they have been read.

    std::vector<uint32_t> ids;
    /// Message 32: the areas whose appearance is new to the client.
    std::optional<std::vector<IdAndAppearance>> areas;

    void Layout(auto& wire) {
        LayoutIdRuns(wire, ids, cellCount);
        if (kMessageType == MessageType::kCellAreas && wire.HasMore(areas.has_value())) {
            if (!areas) areas.emplace();
            wire.template Counted<uint16_t>(*areas);
        }
    }
};

/// The area of each new cell.
using CellAreas = NewCellIds<MessageType::kCellAreas>;
/// The appearance list of each new cell.
using CellLookLists = NewCellIds<MessageType::kCellLookLists>;

/// A cell, or with `isBox` a box of cells from the first corner to the second, both inclusive.
struct CellSpan {
    bool isBox = false;
    CellCorner first;
    CellCorner last;

    void Layout(auto& wire) {
        wire(isBox, first.x, first.y, first.z);
        if (isBox) wire(last.x, last.y, last.z);
    }
    /// 0 for a box whose corners are the wrong way round.
    size_t CellCount() const {
        if (!isBox) return 1;
        if (last.x < first.x || last.y < first.y || last.z < first.z) return 0;
        return size_t(last.x - first.x + 1) * size_t(last.y - first.y + 1) * size_t(last.z - first.z + 1);
    }
};

/// Message 201: cells of the map that gain (`kMark`) or lose (`kClear`) the client's mark of being held.
struct CellMarks {
    static constexpr MessageType kType = MessageType::kMapUpdate;
    enum Mode : uint8_t { kClear = 0, kMark = 1 };

    struct Group {
        Mode mode = kClear;
        std::vector<CellSpan> spans;
        void Layout(auto& wire) {
            wire(mode);
            wire.template Counted<uint16_t>(spans);
        }
    };

    std::vector<Group> groups;
    void Layout(auto& wire) { wire.UntilEnd(groups); }
};

/// Messages 202 and 203: the turf appearance or the area of the cells of boxes, in one stream of ids to the end of
/// the body; the cells of a box go by level, then row, then column.
template <MessageType kMessageType>
struct SpanCells {
    static constexpr MessageType kType = kMessageType;

    std::vector<CellSpan> spans;
    std::vector<uint32_t> ids;  ///< For the cells of all spans, in their order.

    void Layout(auto& wire) {
        if constexpr (std::remove_reference_t<decltype(wire)>::kReads) {
            IdRunReader runs;
            while (wire.HasMore() && wire.Ok()) {
                CellSpan& span = spans.emplace_back();
                span.Layout(wire);
                const size_t cells = span.CellCount();
                if (cells == 0 || !runs.CanReach(wire, cells)) return wire.Fail();
                for (size_t cell = 0; cell < cells && wire.Ok(); ++cell) ids.push_back(runs.Next(wire));
            }
        } else {
            // Plain ids, so that every entry reads alone.
            size_t next = 0;
            for (CellSpan& span : spans) {
                span.Layout(wire);
                for (size_t cell = 0; cell < span.CellCount() && next < ids.size(); ++cell)
                    wire.RecordIdBits(ids[next++]);
            }
        }
    }
};

using SpanTurfs = SpanCells<MessageType::kSpanTurfs>;
using SpanAreas = SpanCells<MessageType::kSpanAreas>;

/// Message 241: cells of the window whose turf or area changed, by their index on the map, then their turf
/// appearances and their areas as two streams of ids.
struct ChangedCells {
    static constexpr MessageType kType = MessageType::kChangedCells;

    std::vector<uint32_t> cells;
    std::vector<uint32_t> turfs;
    std::vector<uint32_t> areas;
    std::optional<std::vector<IdAndAppearance>> areaLooks;

    void Layout(auto& wire) {
        wire.template Counted<uint16_t>(cells);
        LayoutIdRuns(wire, turfs, cells.size());
        LayoutIdRuns(wire, areas, cells.size());
        if (wire.HasMore(areaLooks.has_value())) {
            if (!areaLooks) areaLooks.emplace();
            wire.template Counted<uint16_t>(*areaLooks);
        }
    }
};

// Visual contents, images and animations.

enum class VisualHolder : uint8_t { kTurf = 1, kObj = 2, kMob = 3, kImage = 13 };

/// What is drawn in one atom as if it were part of it.
struct VisualContentsEntry {
    VisualHolder holder = VisualHolder::kTurf;
    CellCorner cell;              ///< Of a turf.
    uint32_t appearance = kNoId;  ///< Of a turf; `kNoId` with no contents: the turf has none left.
    uint32_t id = kNoId;          ///< Of anything else.
    std::vector<TaggedValue> contents;

    void Layout(auto& wire) {
        wire(holder);
        if (holder == VisualHolder::kTurf) {
            wire(cell.x, cell.y, cell.z, appearance);
        } else {
            wire(id);
        }
        wire.template Counted<uint16_t>(contents);
    }
};

/// Message 216, from `kLevelsSince`.
struct VisualContents {
    static constexpr MessageType kType = MessageType::kVisualContents;
    std::vector<VisualContentsEntry> entries;
    void Layout(auto& wire) { wire.template Counted<uint16_t>(entries); }
};

/// Message 53: an image that the client holds has changed. Its layout is that of message 51.
struct ImageChanged : ShowImage {
    static constexpr MessageType kType = MessageType::kImageChanged;
};

using ImagesDeleted = RecordList<MessageType::kImagesDeleted>;

/// Message 205: the images are to be put in step with the atoms that they are attached to.
using ImageSync = Signal<MessageType::kImageSync>;

/// The flag bits of an animation step that a reader must know to walk the steps.
enum class StepFlag : uint32_t {
    kDelayed = 0x4,            ///< The step names its own start.
    kParallel = 0x8,           ///< The step starts a run beside the chain; the step after it names its start.
    kMoreFlags = 0x80,         ///< In the byte: the high half of the flag word follows.
    kSinceStart = 0x40000000,  ///< Also names its own start.
};

struct AnimationStep {
    uint32_t from = kNoId;  ///< Appearances.
    uint32_t to = kNoId;
    float duration = 0;
    uint32_t loops = 0;
    uint8_t easing = 0;
    /// The low byte and, from `kParticlesSince` when the byte has `kMoreFlags`, the high half; bits 8 to 15 do not
    /// travel. A writer sets `kMoreFlags` itself when the high half is not 0.
    uint32_t flags = 0;
    float delay = 0;     ///< Its start from now, when it names one.
    uint16_t group = 0;  ///< The loop field that groups the steps of one run.
    float parallelStart = 0;

    bool Has(StepFlag flag) const { return (flags & ToUnderlying(flag)) != 0; }
};

/// Message 240: the animation of one atom.
struct AnimationSteps {
    static constexpr MessageType kType = MessageType::kAnimationSteps;
    enum Target : uint8_t { kTurf = 1, kObj = 2, kMob = 3, kArea = 4, kScreen = 5, kImage = 13 };

    PeerVersion peer;  ///< Not sent.

    Target target = kObj;
    uint32_t id = kNoId;
    uint16_t serial = 0;
    float start = 0;       ///< From now.
    uint16_t group = 0;    ///< Only for version `kParticlesSince` and builds before `kGroupedStepsBuild`.
    bool replaces = true;  ///< Otherwise the steps are added to the chain that the atom has.
    std::vector<AnimationStep> steps;

    template <typename Wire>
    void Layout(Wire& wire) {
        const uint32_t version = peer.version;
        wire(target, id, serial, start);
        if (version >= kParticlesSince && peer.build < kGroupedStepsBuild) wire(group);
        wire(replaces);
        auto count = static_cast<uint16_t>(std::min<size_t>(steps.size(), UINT16_MAX));
        wire(count);
        if constexpr (Wire::kReads) steps.resize(wire.CanHold(count) ? count : 0);
        for (size_t index = 0; index < count && index < steps.size(); ++index) LayoutStep(wire, index);
    }

private:
    template <typename Wire>
    void LayoutStep(Wire& wire, size_t index) {
        AnimationStep& step = steps[index];
        const uint32_t version = peer.version;
        wire.RecordId(step.from);
        wire.RecordId(step.to);
        wire(step.duration, step.loops, step.easing);
        if (version >= kFloatGlidesSince) {
            constexpr uint32_t kMark = ToUnderlying(StepFlag::kMoreFlags);
            auto low = static_cast<uint8_t>((step.flags & 0xFF) | (step.flags > 0xFFFF ? kMark : 0));
            auto high = static_cast<uint16_t>(step.flags >> 16);
            wire(low);
            const bool hasHigh = version >= kParticlesSince && (low & kMark);
            if (hasHigh) wire(high);
            step.flags = low | (hasHigh ? uint32_t{high} << 16 : 0);
        }
        const bool afterParallel = index > 0 && steps[index - 1].Has(StepFlag::kParallel);
        if (step.Has(StepFlag::kDelayed) || step.Has(StepFlag::kSinceStart) || afterParallel) {
            wire(step.delay);
            if (version >= kParticlesSince) wire(step.group);
        } else if (peer.build >= kGroupedStepsBuild || (peer.build >= kStepGlideBuild && replaces)) {
            wire(step.group);
        }
        if (step.Has(StepFlag::kParallel)) wire(step.parallelStart);
    }
};

// Screen objects, panels and the command line.

/// One edit of the client's list of screen objects.
struct ScreenEdit {
    enum Op : uint8_t { kRemove = 1, kAdd = 2, kTouch = 3 };

    Op op = kAdd;
    uint32_t position = 0;  ///< `kRemove`: the first of `count` entries.
    uint16_t count = 1;
    ShownValue<> object;  ///< `kAdd` appends it; `kTouch` only makes it known.
};

/// Message 118: edits of the screen list, each in a section that gives the offset in the body at which it ends. A
/// reader stops a section at the body's end, and skips one that ends behind where it stands.
struct ScreenObjects {
    static constexpr MessageType kType = MessageType::kScreenObjects;
    /// A writer starts another message once the body has grown past this.
    static constexpr size_t kFullBody = 1007;

    std::vector<ScreenEdit> edits;

    template <typename Wire>
    void Layout(Wire& wire) {
        if constexpr (Wire::kReads) {
            while (wire.HasMore() && wire.Ok()) ReadSection(wire);
        } else {
            for (ScreenEdit& edit : edits) {
                MessageWriter payload(wire.Format());
                LayoutPayload(payload, edit);
                std::vector<uint8_t> bytes = payload.Take();
                auto end = static_cast<uint16_t>(wire.Position() + sizeof(uint8_t) + sizeof(uint16_t) + bytes.size());
                ByteView view = bytes;
                wire(edit.op, end);
                wire.Rest(view);
            }
        }
    }

private:
    template <typename Wire>
    static void LayoutPayload(Wire& wire, ScreenEdit& edit) {
        if (edit.op == ScreenEdit::kRemove) return wire(edit.position, edit.count);
        wire(edit.object);
    }

    template <typename Wire>
    void ReadSection(Wire& wire) {
        ScreenEdit::Op op{};
        uint16_t end = 0;
        wire(op, end);
        const size_t stop = std::min<size_t>(end, wire.Position() + wire.Remaining());
        const bool known = op == ScreenEdit::kRemove || op == ScreenEdit::kAdd || op == ScreenEdit::kTouch;
        while (known && wire.Position() < stop && wire.Ok()) {
            ScreenEdit& edit = edits.emplace_back(ScreenEdit{.op = op});
            LayoutPayload(wire, edit);
        }
        if (wire.Position() < stop) wire.Seek(stop);
    }
};

/// One line of a stat panel.
struct StatLine {
    std::string_view name;
    ShownValue<> value;
    uint16_t position = 0;
    void Layout(auto& wire) { wire(name, value, position); }
};

/// Message 106: what changed in the stat panels.
struct StatPanels {
    static constexpr MessageType kType = MessageType::kStats;
    enum Field : uint8_t { kObject = 0x1, kPanels = 0x2, kShownPanel = 0x4, kLocation = 0x8 };
    enum Kind : uint8_t { kFirst = 0, kLater = 1 };

    uint8_t fields = 0;
    Kind kind = kFirst;
    ShownValue<> object;
    std::vector<std::string_view> panels;
    uint16_t shownPanel = 0;  ///< Its position in the panels, or their count when it is not one of them.
    ShownValue<> location;
    std::vector<StatLine> changed;
    std::vector<uint16_t> removed;  ///< Positions, from the last line to the first.

    void Layout(auto& wire) {
        wire(fields, kind);
        if (fields & kObject) wire(object);
        if (fields & kPanels) wire.template Counted<uint16_t>(panels);
        if (fields & kShownPanel) wire(shownPanel);
        if (fields & kLocation) wire(location);
        wire.template Counted<uint16_t>(changed);
        wire.template Counted<uint16_t>(removed);
    }
};

/// Message 156: the prompt of the command line, then its text.
using CommandTexts = TwoTexts<MessageType::kCommandTexts>;

}  // namespace orvak::to_client
