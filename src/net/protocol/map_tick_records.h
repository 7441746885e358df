#pragma once

#include <cstdint>
#include <vector>

#include "icons/effects/filter_record.h"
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
    kStatSerialSince = 293,        ///< Message 106 names the panel that it answers.
    kEyeBlockSince = 341,          ///< Message 7 names the eye; before, the eye was the player's mob.
    kSerialsSince = 447,           ///< An obj's or mob's id comes with its serial.
    kWordOffsetsSince = 455,       ///< Glide sizes and view offsets as u16; before, as bytes.
    kWordPositionsSince = 463,     ///< Positions on the map as u16; before, as bytes from the window's corner.
    kAnimationsSince = 500,        ///< Message 240.
    kChangedCellsSince = 505,      ///< Message 241.
    kCountedListsSince = 507,      ///< A shown list carries its items.
    kFloatGlidesSince = 509,       ///< Glide sizes as floats, animation flags.
    kViewOffsetsInEyeUntil = 511,  ///< Until then, message 7 carries the view's pixel offset; from then, pixel w.
    kParallelStepsSince = 511,     ///< Animation steps that run beside the chain.
    kLevelsSince = 512,            ///< Positions carry z; visual contents are sent.
    kParticlesSince = 514,         ///< Particle sets; the eye's high flag word.
    kAnimationSlicesSince = 515,   ///< An animation may start with a slice of the steps behind it.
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

/// One id after another, to the end of the body.
template <MessageType kMessageType>
using RecordList = ItemList<kMessageType, RecordNumber>;

/// The head of every entry of a batch.
struct BatchKey {
    uint32_t id = kNoId;
    uint16_t serial = 0;  ///< Of the object's record, so that a reused id can be told from the old one.
    friend bool operator==(BatchKey, BatchKey) = default;
};

}  // namespace orvak::to_client
