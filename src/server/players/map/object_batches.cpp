// The objs and mobs that a client can see, what changed about them, and the eye that it sees them with.

#include <algorithm>
#include <cmath>
#include <deque>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/atoms/particles.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/map/vis_contents.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/animation_sending.h"
#include "server/players/map/map_update.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/map_output.h"
#include "server/players/view/client_view.h"

namespace orvak::server {
namespace {

using to_client::BatchKey;
using to_client::MovableChanges;
using to_client::PeerVersion;

/// What one batch carries of each section at most. A section that is full asks for another batch.
constexpr size_t kMostPerBatch = 250;

/// From this version the eye glides by its step where steps are not whole tiles; before it, an eye that moves by
/// pixels is told so by its appearance's flags.
constexpr uint32_t kStepGlidesSince = 511;
constexpr uint64_t kTileGlideFlags = ToUnderlying(AppearanceFlag::kAnimateMovementField);
constexpr uint64_t kPixelGlideFlag = ToUnderlying(AppearanceFlag::kNoAnimateMovement);

/// Guards a walk of visual contents against meeting a turf or object twice: the visual contents of two atoms can hold
/// each other.
thread_local std::vector<uint64_t> visiting;

// The list is kept sorted so that both functions can bisect it. It holds the path from the start
// of the walk to the present object, not all that was met, so an object reachable by two separate
// routes is visited twice; the second visit finds its record up to date.
bool BeginVisit(Value value) {
    const auto place = std::ranges::lower_bound(visiting, value.Bits());
    if (place != visiting.end() && *place == value.Bits()) return false;
    visiting.insert(place, value.Bits());
    return true;
}

// To be called once for each `BeginVisit` that returned true, on the same thread. A value left
// behind would make later walks on that thread pass over it.
void EndVisit(Value value) {
    const auto place = std::ranges::lower_bound(visiting, value.Bits());
    if (place != visiting.end() && *place == value.Bits()) visiting.erase(place);
}

// 0 stands for empty contents, which is also what a reset record holds. Contents whose stamp is 0
// therefore count as 1, or they would look the same as none and go unreported.
uint16_t VisStampOf(const VisualSlot* slot) {
    return slot && !slot->visContents.empty() ? std::max<uint16_t>(slot->changeStamp, 1) : 0;
}

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Values beyond 16 bits stop at
// the limit: 40000 becomes 32767.
int16_t WholeStep(float step) {
    return static_cast<int16_t>(std::clamp(std::lround(step), long{INT16_MIN}, long{INT16_MAX}));
}

/// The bits that a movable given a reused id reports at once: the client meets a new object under that id.
constexpr RecordChanges kNewIdentityChanges{RecordChange::kDir, RecordChange::kLoc, RecordChange::kNext,
                                            RecordChange::kAppearance, RecordChange::kOffsets};

/// Bounds, steps and what is drawn with it as the client assumes them for an object that it has not been told of.
void ResetToDefaults(ObjectRecord& record) {
    record.offsets = {};
    record.boundX = record.boundY = 0;
    record.boundWidth = static_cast<uint16_t>(world.tile.iconWidth);
    record.boundHeight = static_cast<uint16_t>(world.tile.tileHeight);
    record.stepX = record.stepY = 0;
    record.stepSize = static_cast<float>(world.tile.iconWidth);
    record.visStamp = 0;
    record.particles = kNoId;
    record.particlesStamp = 0;
}

/// A record before its object is first compared with it: not yet sent, and at the defaults, so that the comparison
/// reports every field that the object holds otherwise.
ObjectRecord NewRecord(uint32_t id) {
    ObjectRecord record{.id = id, .changes = RecordChange::kPending};
    ResetToDefaults(record);
    return record;
}

/// Compares what the client was told of a movable with the movable now, and marks it seen. True when the client is to
/// meet it anew: the record is new, or the id now belongs to another movable.
bool WebObjRefresh(ObjectRecord& record, const Movable& movable, bool isNew) {
    using enum RecordChange;
    // Each difference is stored in the record and marked in `changes`. The marks gather over
    // several updates until `WriteTreeChanges` or `SendParticleChanges` writes the field and
    // lowers them, so a held-back field goes out with its latest value.
    if (isNew) record = NewRecord(movable.Id());
    // Marked before the early return below. An unchanged object would otherwise count as having
    // left the view and be reported gone.
    record.changes.Set(kSeen);
    const bool isOther = record.serial != movable.serial;
    // Most of the saving is here: an equal counter spares the comparison of the fields. `next` is
    // compared on its own, so a new neighbour in the chain is noticed even if the counter stood
    // still.
    if (!isOther && record.stamp == movable.changeCounter && record.next == movable.next) return false;

    if (isOther) {
        record.serial = movable.serial;
        // The bits are added, not assigned, so `kPending` stays on a record that was never sent.
        // They are raised even for fields that happen to equal those of the former object, because
        // the client starts the new one from nothing.
        record.changes |= kNewIdentityChanges;
        // The client starts the new object afresh; a stamp that happens to match the old object's says nothing.
        ResetToDefaults(record);
    }
    // Stores and marks only on a difference, so a bit raised earlier is not lowered when the field
    // has returned to an equal value.
    const auto update = [&](auto& field, auto now, RecordChange change) {
        if (field == now) return;
        field = now;
        record.changes.Set(change);
    };
    update(record.loc, movable.loc, kLoc);
    update(record.next, movable.next, kNext);
    update(record.appearance, movable.appearance, kAppearance);
    if (record.offsets != movable.pixelOffsets) {
        record.offsets = movable.pixelOffsets;
        record.changes.Set(kOffsets);
    }
    const SimpleBounds& bounds = movable.bounds;
    // A side of 0 means the default size, the same one that `ResetToDefaults` assumes. An object
    // with no size of its own thus raises no change.
    const auto orDefault = [](int side, int byDefault) { return static_cast<uint16_t>(side != 0 ? side : byDefault); };
    const uint16_t width = orDefault(bounds.size.w, world.tile.iconWidth);
    const uint16_t height = orDefault(bounds.size.h, world.tile.tileHeight);
    if (record.boundX != bounds.pos.x || record.boundY != bounds.pos.y || record.boundWidth != width ||
        record.boundHeight != height) {
        record.boundX = static_cast<int16_t>(bounds.pos.x);
        record.boundY = static_cast<int16_t>(bounds.pos.y);
        record.boundWidth = width;
        record.boundHeight = height;
        record.changes.Set(kBounds);
    }
    // The steps are compared after rounding: a move from 0.2 to 0.4 stays 0 and is not reported.
    // `stepSize` is compared unrounded.
    const int16_t stepX = WholeStep(movable.stepX);
    const int16_t stepY = WholeStep(movable.stepY);
    if (record.stepX != stepX || record.stepY != stepY || record.stepSize != movable.stepSize) {
        record.stepX = stepX;
        record.stepY = stepY;
        record.stepSize = movable.stepSize;
        record.changes.Set(kSteps);
    }
    update(record.visStamp, VisStampOf(movable.visual.get()), kVisContents);
    // The attached particle set: another set, or the same set since changed.
    if (record.particles != movable.particles ||
        (movable.particles != kNoId && record.particlesStamp != movable.particlesStamp)) {
        record.particles = movable.particles;
        record.particlesStamp = movable.particlesStamp;
        record.changes.Set(kParticles);
    }
    update(record.dir, movable.dir, kDir);
    // Stored last, once all fields are taken over. From now on an equal counter stands for an
    // equal record.
    record.stamp = movable.changeCounter;
    return isNew || isOther;
}

// One round of looking. It fills the obj and mob trees and the notable turfs of the client, marks
// what it meets as seen and sends nothing. `ClearSeen` must run before it, since whatever stays
// unmarked afterwards is taken to have left the view.
class MovableWalk {
public:
    MovableWalk(ServerClient& client) : client(client), state(client.map) {}

    /// An obj or mob, and what it shows inside itself.
    void Visit(const Movable& movable) {
        if (!BeginVisit(movable.self)) return;
        ObjectTree& tree = movable.IsMob() ? state.mobs : state.objs;
        bool isNew = false;
        // The reference must not be used once the contents are walked: a nested visit can add
        // records to the same tree and move this one.
        ObjectRecord& record = tree.FindOrAdd(movable.Id(), isNew);
        // The animation is queued just when the client meets the object anew, not on each update
        // that sees it.
        if (WebObjRefresh(record, movable, isNew) && movable.animation) AddPendingAnimation(state, movable.self);
        ++count;
        if (movable.visual) WalkVisualContents(movable.visual->visContents);
        EndVisit(movable.self);
    }

    // A value that names no movable, such as the key of a deleted object, is passed over.
    void VisitValue(Value value) {
        if (const Movable* movable = GetMovable(value)) Visit(*movable);
    }

    /// The turf's visual contents and all that stands on it.
    void VisitNotableTurf(TurfId turf) {
        const Value value = MakeTurfValue(turf);
        // Turfs share the guard with movables, since a turf can show an object that in turn shows
        // the turf.
        if (!BeginVisit(value)) return;
        const TurfExtra* extra = GetTurfExtra(turf);
        const VisualSlot* slot = extra ? extra->visual.get() : nullptr;
        bool isNew = false;
        NotableTurf& record = state.notableTurfs.FindOrAdd(turf, isNew);
        const MapCell* cell = GetTurfCell(turf);
        const AppearanceId appearance = cell ? cell->appearance : kNoId;
        const uint16_t stamp = VisStampOf(slot);
        // The mark stays up until `SendNotableTurfContents` writes the record, so a turf is not
        // forgotten if that step is not reached.
        if (isNew || record.appearance != appearance || record.visStamp != stamp) record.isChanged = true;
        record.appearance = appearance;
        record.visStamp = stamp;
        // The record is finished before the contents are walked, for those can lead to other
        // notable turfs, whose new records may move this one.
        record.isSeen = true;
        if (extra) {
            ForEachInContents(extra->contents, [&](Movable& movable) { Visit(movable); });
            if (slot) WalkVisualContents(slot->visContents);
        }
        EndVisit(value);
    }

    void WalkVisualContents(const std::vector<Value>& contents) {
        for (size_t index = contents.size(); index-- > 0;) {
            const Value item = contents[index];
            if (item.Is(ValueTag::kTurf) && IsTurfOnMap(item)) {
                VisitNotableTurf(item.datum);
            } else {
                VisitValue(item);
            }
        }
    }

    uint64_t count = 0;

private:
    ServerClient& client;
    ClientMapState& state;
};

/// The start of a round: no record has been met yet.
void WebObjClearSeen(ObjectTree& tree) {
    // Only the seen bit is lowered. The other bits are changes that the client has yet to hear of.
    for (ObjectRecord& record : tree.records) record.changes.Clear(RecordChange::kSeen);
}

bool WebObjAnyUnseen(const ObjectTree& tree) {
    return std::ranges::any_of(tree.records,
                               [](const ObjectRecord& record) { return !record.changes.Has(RecordChange::kSeen); });
}

void ClearSeen(ClientMapState& state) {
    for (ObjectTree* tree : {&state.objs, &state.mobs}) WebObjClearSeen(*tree);
    for (NotableTurf& turf : state.notableTurfs.records) turf.isSeen = false;
}

/// Records in tree order that pass the test, at most `kMostPerBatch`; once full, a later record that ends its chain
/// takes the place of the last.
template <typename Test>
std::vector<size_t> Gather(const ObjectTree& tree, Test test) {
    // The indexes come out ascending, also after a replacement, since the later index is the
    // larger one. With 250 found, a record at index 300 that ends its chain replaces the 250th;
    // the replaced one keeps its bits and is found again by the next batch.
    std::vector<size_t> found;
    for (size_t index = 0; index < tree.records.size(); ++index) {
        const ObjectRecord& record = tree.records[index];
        if (!test(record)) continue;
        if (found.size() < kMostPerBatch) {
            found.push_back(index);
        } else if (record.next == kNoId) {
            found.back() = index;
        }
    }
    return found;
}

// The serial goes with the id because ids are used again: it tells two objects that had the same
// id apart.
BatchKey KeyOf(const ObjectRecord& record) {
    return {record.id, record.serial};
}

to_client::BatchPosition PositionOf(const ObjectRecord& record) {
    const std::optional<TurfPoint> point = TurfValueToXYZ(record.loc);
    // An object that is not directly on a turf, for instance one held by a mob, has no cell. All
    // three coordinates are then `kNoId`.
    if (!point) return {KeyOf(record), kNoId, kNoId, kNoId};
    return {KeyOf(record), static_cast<uint16_t>(point->x), static_cast<uint16_t>(point->y),
            static_cast<uint16_t>(point->z)};
}

// The contents are read from the object as it is now, since the record holds no more than their
// stamp. An object that is gone yields an empty list.
std::vector<to_client::TaggedValue> VisContentsOf(const ObjectRecord& record, ValueTag kind) {
    std::vector<to_client::TaggedValue> contents;
    const Movable* movable = GetMovable({kind, record.id});
    if (!movable || !movable->visual) return contents;
    for (const Value item : movable->visual->visContents) contents.push_back({item.tag, item.datum});
    return contents;
}

/// The particle records of the batch being built, which it names until it is sent.
thread_local std::deque<std::vector<uint8_t>> particleRecords;

to_client::BatchParticles DescribedParticles(const ObjectRecord& record, uint32_t build) {
    if (record.particles == kNoId) return {KeyOf(record), kNoId, {}};
    // The returned entry refers to these bytes. A deque does not move its elements when it grows
    // at the end, so entries made earlier for the same batch stay valid.
    const std::vector<uint8_t>& bytes = particleRecords.emplace_back(DescribeParticles(record.particles, build));
    return {KeyOf(record), record.particles, bytes};
}

/// Records that the client has not yet been sent are looked at again by the next update, wherever their objects are
/// then, so that what a full batch or a busy link held back still reaches the client.
void NoteUnsentRecords(ClientMapState& state, const ObjectTree& tree, ValueTag kind) {
    // A whole view of new objects is noted at once, so the references already there are looked up by bisection.
    std::vector<uint32_t> noted;
    // Adding to `pending` without looking at it again is enough in the loop below, because the
    // tree holds one record per id.
    for (const PendingReference& reference : state.pending) {
        if (reference.kind == kind) noted.push_back(reference.id);
    }
    std::ranges::sort(noted);
    for (const ObjectRecord& record : tree.records) {
        // Records that the present batch goes on to send are noted too, as `kPending` is lowered
        // only afterwards. The next update then looks at them once more, even if they have left
        // the view.
        if (!record.changes.Has(RecordChange::kPending) || std::ranges::binary_search(noted, record.id)) continue;
        // An object deleted in the meantime is not carried over to the next update.
        if (GetMovable({kind, record.id})) state.pending.push_back({kind, record.id});
    }
}

/// Objects that left the view before the client heard of them are dropped without telling it.
void WebObjPurge(ObjectTree& tree) {
    // The client does not know these ids, so a notice that they are gone would name nothing. A
    // record that was sent keeps its place until the section of gone objects has told of it.
    tree.RemoveIf([](const ObjectRecord& record) {
        return !record.changes.Has(RecordChange::kSeen) && record.changes.Has(RecordChange::kPending);
    });
}

/// Fills the sections of a batch from the tree, and says whether another batch must follow.
bool WriteTreeChanges(ServerClient& client, ObjectTree& tree, ValueTag kind, MovableChanges& out) {
    using enum RecordChange;
    const uint32_t version = client.clientVersion;
    // This frees the bytes that the previous batch referred to, so that batch must have been sent
    // by now.
    particleRecords.clear();
    // The order counts: the purge removes unseen records that were not sent, and they have to be
    // noted in `pending` before that.
    NoteUnsentRecords(client.map, tree, kind);
    WebObjPurge(tree);
    const std::vector<size_t> gone =
        Gather(tree, [](const ObjectRecord& record) { return !record.changes.Has(kSeen); });
    for (const size_t index : gone) out.gone.push_back(KeyOf(tree.records[index]));
    // A full section asks for another batch, even if it held exactly 250 and nothing is left.
    // While the gone objects fill a batch, no other section is written, so the client frees old
    // objects before it meets new ones.
    bool more = gone.size() == kMostPerBatch;

    if (!more) {
        const std::vector<size_t> moved =
            Gather(tree, [](const ObjectRecord& record) { return record.changes.Has(kLoc); });
        const bool movedIsFull = moved.size() == kMostPerBatch;
        more = movedIsFull;
        const auto section = [&](RecordChange change) {
            // When the moved records fill their section, each other section is written for the
            // same 250 records, whether or not they carry its bit. These objects then arrive
            // complete, and the rest wait for the next batch.
            if (movedIsFull) return moved;
            std::vector<size_t> found = Gather(tree, [&](const ObjectRecord& record) {
                return record.changes.Has(kSeen) && record.changes.Has(change);
            });
            more |= found.size() == kMostPerBatch;
            return found;
        };
        for (const size_t index : moved) {
            ObjectRecord& record = tree.records[index];
            out.moved.push_back(PositionOf(record));
            // The position introduces an object to the client, so the record stops being pending
            // here.
            record.changes.Clear({kLoc, kPending});
            // A new place means a new chain, so the link is sent along with it. The bit must be
            // raised before `section(kNext)` gathers its records.
            record.changes.Set(kNext);
        }
        for (const size_t index : section(kNext)) {
            ObjectRecord& record = tree.records[index];
            out.chained.push_back({KeyOf(record), record.next});
            record.changes.Clear(kNext);
        }
        for (const size_t index : section(kDir)) {
            ObjectRecord& record = tree.records[index];
            out.turned.push_back({KeyOf(record), record.dir});
            record.changes.Clear(kDir);
        }
        for (const size_t index : section(kAppearance)) {
            ObjectRecord& record = tree.records[index];
            // Done while the batch is still being filled, so that the appearance is known by the
            // time the batch that names it is sent.
            MakeAppearanceKnown(client, record.appearance);
            out.looks.push_back({KeyOf(record), record.appearance});
            record.changes.Clear(kAppearance);
        }
        for (const size_t index : section(kOffsets)) {
            ObjectRecord& record = tree.records[index];
            const PixelOffsets& offsets = record.offsets;
            out.offsets.push_back({KeyOf(record), offsets.x, offsets.y, offsets.w, offsets.z});
            record.changes.Clear(kOffsets);
        }
        for (const size_t index : section(kBounds)) {
            ObjectRecord& record = tree.records[index];
            // A side of 0 is replaced by the size of the icon, so the section carries no empty
            // side from a record.
            const auto orIcon = [](uint16_t side, int icon) { return side != 0 ? side : static_cast<uint16_t>(icon); };
            out.bounds.push_back({KeyOf(record), record.boundX, record.boundY,
                                  orIcon(record.boundWidth, world.tile.iconWidth),
                                  orIcon(record.boundHeight, world.tile.iconHeight)});
            record.changes.Clear(kBounds);
        }
        for (const size_t index : section(kSteps)) {
            ObjectRecord& record = tree.records[index];
            out.steps.push_back({KeyOf(record), record.stepX, record.stepY, record.stepSize});
            record.changes.Clear(kSteps);
        }
        // For an older client the bit stays up, and `HasChanges` goes on reporting it; the section
        // is merely left out.
        if (version >= to_client::kLevelsSince) {
            for (const size_t index : section(kVisContents)) {
                ObjectRecord& record = tree.records[index];
                out.visContents.push_back({KeyOf(record), VisContentsOf(record, kind)});
                record.changes.Clear(kVisContents);
            }
        }
        // A particle set is described from its datum's vars, which only the world thread may read.
        if (version >= to_client::kParticlesSince && IsOnMapWorker()) {
            // The bits stay up and `more` is not raised, so the worker does not loop over
            // particles it cannot write. `SendParticleChanges` finds the marked records after the
            // workers are done.
            client.map.particlesPending |= std::ranges::any_of(
                tree.records, [](const ObjectRecord& record) { return record.changes.Has(kParticles); });
        } else if (version >= to_client::kParticlesSince) {
            for (const size_t index : section(kParticles)) {
                ObjectRecord& record = tree.records[index];
                out.particles.push_back(DescribedParticles(record, client.clientBuild));
                record.changes.Clear(kParticles);
            }
        }
    }
    // Erased from the back, so that the indexes still to come stay right: for 2, 5 and 9, index 9
    // goes first. The sections above neither add nor remove records, so the indexes gathered at
    // the start still fit.
    for (size_t position = gone.size(); position-- > 0;) {
        tree.records.erase(tree.records.begin() + static_cast<ptrdiff_t>(gone[position]));
    }
    out.more = more;
    return more;
}

// Besides the change bits, an unseen record counts, since the client must be told that it is gone,
// and so does one that has not been sent.
bool HasChanges(const ObjectTree& tree) {
    return WebObjAnyUnseen(tree) || std::ranges::any_of(tree.records, [](const ObjectRecord& record) {
               return record.changes.Has(kEveryRecordChange | RecordChanges{RecordChange::kPending});
           });
}

/// The mob's location followed outwards to a turf or an area.
Value OuterPlace(Value value) {
    // The depth is limited so that the walk ends even if locations form a ring. A chain of 64 or
    // more yields null here, while `OutermostMovable` returns the movable it has reached.
    for (int depth = 0; depth < 64; ++depth) {
        const Movable* movable = GetMovable(value);
        if (!movable) return value;
        value = movable->loc;
    }
    return kNullValue;
}

/// The eye, or the obj or mob that holds it, followed outwards.
Value OutermostMovable(Value eye) {
    for (int depth = 0; depth < 64; ++depth) {
        const Movable* movable = GetMovable(eye);
        if (!movable || !IsMovableTag(movable->loc.tag)) return eye;
        eye = movable->loc;
    }
    return eye;
}

// On a turf the answer is the area of its cell, or null if it has none. Off the map the holders
// are followed outwards, which finds an area when the eye, or what holds it, stands in one
// directly.
Value ClientArea(const ServerClient& client) {
    const Value eyeTurf = GetValueTurf(client.view.virtualEye.Get());
    if (eyeTurf.Is(ValueTag::kTurf)) {
        const MapCell* cell = GetTurfCellOfValue(eyeTurf);
        return cell && cell->area != kNoId ? Value{ValueTag::kArea, cell->area} : kNullValue;
    }
    const Value place = OuterPlace(client.view.virtualEye.Get());
    return place.Is(ValueTag::kArea) ? place : kNullValue;
}

/// Compares a list that the client holds with the chain of a location, as message 10 does.
template <typename Next>
bool CompareHeld(std::vector<HeldObject>& list, const Movable* first, Next next, bool missingCounts) {
    // The chain is matched forwards: the search for each object starts after the last match. With
    // the list A, B and the chain B, A, B matches at index 1 and A is no longer found ahead, so it
    // is added at the end. The old entry of A stays unmarked, and `TakeHeldChange` removes it,
    // which leaves B, A.
    bool changed = false;
    for (HeldObject& held : list) held.isPresent = false;
    size_t position = 0;
    for (const Movable* movable = first; movable; movable = next(*movable)) {
        const auto match = std::find_if(list.begin() + static_cast<ptrdiff_t>(position), list.end(),
                                        [&](const HeldObject& held) { return held.id == movable->Id(); });
        if (match == list.end()) {
            list.push_back({movable->Id(), movable->appearance});
            changed = true;
            continue;
        }
        if (match->appearance != movable->appearance) {
            match->appearance = movable->appearance;
            match->isChanged = true;
            changed = true;
        }
        match->isPresent = true;
        const auto matched = static_cast<size_t>(match - list.begin());
        // Entries that the match skipped have left or stand elsewhere now, so the client's list is
        // out of date even if each object of the chain was found.
        if (matched != position) changed = true;
        position = matched + 1;
    }
    // Objects missing at the end of the list are not skipped by a match. With the list A, B, C and
    // the chain A, B, this test alone notices that C is gone.
    if (missingCounts && std::ranges::any_of(list, [](const HeldObject& held) { return !held.isPresent; })) {
        changed = true;
    }
    return changed;
}

to_client::ContentsChange TakeHeldChange(ServerClient& client, std::vector<HeldObject>& list) {
    to_client::ContentsChange change;
    // Walked from the back, so an erased entry shifts none that is still to be looked at. The
    // removals are therefore listed last to first. They come before the changes, so an entry that
    // has left is not described again.
    for (size_t index = list.size(); index-- > 0;) {
        if (list[index].isPresent) continue;
        change.removed.push_back({list[index].id});
        list.erase(list.begin() + static_cast<ptrdiff_t>(index));
    }
    for (HeldObject& held : list) {
        if (!held.isChanged) continue;
        MakeAppearanceKnown(client, held.appearance);
        change.changed.push_back({held.id, held.appearance});
        held.isChanged = false;
    }
    return change;
}

// The list functions follow a chain through `next`, and these helpers look it up as objs or as
// mobs. A place that holds none gives null, which `CompareHeld` takes as an empty chain.
const Movable* FirstObjIn(Value place) {
    return GetObj(GetContentsHeads(place).objs.first);
}
const Movable* FirstMobIn(Value place) {
    return GetMob(GetContentsHeads(place).mobs.first);
}
const Movable* NextObj(const Movable& movable) {
    return GetObj(movable.next);
}
const Movable* NextMob(const Movable& movable) {
    return GetMob(movable.next);
}

/// Sends batches until one says that none follows, or the link cannot take more.
template <typename Build>
void SendBatches(ServerClient& client, Build build) {
    // At least one batch is built. What a busy link holds back is not lost, because the records
    // keep the bits that were not written and the next update goes on from them.
    for (;;) {
        const bool more = build();
        if (!more || IsLinkBusy(client)) return;
    }
}

}  // namespace

CellBox ObjectWindow(const ServerClient& client, TurfPoint centre) {
    const ClientView& view = client.view;
    const auto [left, bottom, right, top] = view.margins;
    // One cell more than the view on each side. A view 15 wide without margins covers 43 to 57
    // around a centre at 50; this begins at 50 - 8 = 42 and is 17 wide, so it ends at 58. Near the
    // low edge the start is held at 0 and the width stays the same.
    const int x0 = std::max(centre.x - (view.width / 2 + left + 1), 0);
    const int y0 = std::max(centre.y - (view.height / 2 + bottom + 1), 0);
    return CellBox{x0, y0, view.width + left + right + 2, view.height + bottom + top + 2}.OnMap(
        world.map.extent.MaxX(), world.map.extent.MaxY());
}

MovableScan LookForMovableChanges(ServerClient& client, MapTimer& timer) {
    ClientMapState& state = client.map;
    MovableScan scan;
    const std::optional<TurfPoint> centre = GetViewCentre(client);
    scan.looksFromMap = centre.has_value();
    if (!scan.looksFromMap) scan.container = ClientArea(client);
    // Must come before the first visit. From here to the end of the function, each way by which
    // the client can see an object has to be walked, or `WriteTreeChanges` reports the object
    // gone.
    ClearSeen(state);

    MovableWalk walk(client);
    // This may run on a map worker.
    client.images.ForEachItem([&](const ValueBag::Item& item) {
        const Image* image = GetImage(IdIfType(item.key, ValueTag::kImage));
        if (image && image->visual) walk.WalkVisualContents(image->visual->visContents);
    });
    client.screen.ForEachItem([&](const ValueBag::Item& item) { walk.VisitValue(item.key); });
    // The list is emptied as it is taken, so a reference is looked at once. It can name a turf
    // beyond a map that has since shrunk, hence the test of the id.
    for (const PendingReference reference : std::exchange(state.pending, {})) {
        if (reference.kind == ValueTag::kTurf && reference.id < world.map.extent.TurfCount()) {
            walk.VisitNotableTurf(reference.id);
        } else if (IsMovableTag(reference.kind)) {
            walk.VisitValue({reference.kind, reference.id});
        }
    }
    timer.Lap(MapRow::kCheckHudImageVisualContents);

    if (scan.looksFromMap) {
        const CellBox window = ObjectWindow(client, *centre);
        scan.cornerX = static_cast<uint16_t>(window.x);
        scan.cornerY = static_cast<uint16_t>(window.y);
        for (const IdSet* set : {&client.view.seen.objs, &client.view.seen.mobs}) {
            const ValueTag kind = set == &client.view.seen.objs ? ValueTag::kObj : ValueTag::kMob;
            // These are objects that the view found visible. They may stand outside the window
            // walked below; one that stands inside is visited again, which costs little as its
            // record is already up to date.
            for (const IdSet::Entry& entry : set->Entries()) {
                if (!entry.IsGone()) walk.VisitValue({kind, entry.id});
            }
        }
        const MapExtent& extent = world.map.extent;
        for (int y = window.y; y < window.y + window.height; ++y) {
            for (int x = window.x; x < window.x + window.width; ++x) {
                const TurfId turf = extent.IdOf({x, y, centre->z});
                const TurfExtra* extra = GetTurfExtra(turf);
                if (!extra) continue;
                ForEachInContents(extra->contents, [&](Movable& movable) { walk.Visit(movable); });
                // The call above has visited what stands on the turf. This one adds its record and
                // its visual contents, and does so just for turfs that have some.
                if (extra->visual && !extra->visual->visContents.empty()) walk.VisitNotableTurf(turf);
            }
        }
        // A mob inside another object stands on no turf, and its holder may be out of reach of the
        // walks above. The client still needs the record of what its mob is in, so the holder is
        // visited unless it was seen already.
        if (const Mob* mob = client.GetMobRecord(); mob && IsMovableTag(mob->loc.tag)) {
            const ObjectRecord* record = nullptr;
            if (const Movable* holder = GetMovable(mob->loc)) {
                record = (holder->IsMob() ? state.mobs : state.objs).Find(holder->Id());
                if (!record || !record->changes.Has(RecordChange::kSeen)) walk.Visit(*holder);
            }
        }
    }
    timer.Lap(MapRow::kLoopThroughTurfsInRange);
    // Visits are counted, not objects: one reached by two routes adds two.
    timer.Count(MapRow::kMovablesExamined, walk.count);

    scan.objsChanged = HasChanges(state.objs);
    scan.mobsChanged = HasChanges(state.mobs);
    return scan;
}

void SendObjChanges(ServerClient& client, const MovableScan& scan, bool changed) {
    ClientMapState& state = client.map;
    const PeerVersion peer = PeerOf(client);
    // Off the map, the list of objs beside the client goes to each version, while batches need a
    // client that knows them.
    const bool batches = changed && client.clientVersion >= to_client::kLevelsSince;
    if (!scan.looksFromMap) {
        if (ValueIsFalse(scan.container)) return;
        if (CompareHeld(state.besideObjs, FirstObjIn(scan.container), NextObj, true)) {
            SendMapMessage(client, to_client::AreaObjs{TakeHeldChange(client, state.besideObjs)});
        }
        if (!batches) return;
        SendBatches(client, [&] {
            // No corner fields are set, since there is no window of cells to place.
            to_client::ObjBatch batch{.peer = peer, .fields = 0};
            const bool more = WriteTreeChanges(client, state.objs, ValueTag::kObj, batch.objs);
            SendMapMessage(client, std::move(batch));
            return more;
        });
        return;
    }

    SendBatches(client, [&] {
        to_client::ObjBatch batch{.peer = peer};
        // The corner is stored as it is compared, so of several batches in a row just the first
        // carries it. A corner that moved is reason enough for a batch, even if no obj changed.
        if (std::exchange(state.eye.objCornerX, scan.cornerX) != scan.cornerX) batch.fields |= batch.kCornerX;
        if (std::exchange(state.eye.objCornerY, scan.cornerY) != scan.cornerY) batch.fields |= batch.kCornerY;
        if (batch.fields == batch.kFresh && !changed) return false;
        batch.cornerX = scan.cornerX;
        batch.cornerY = scan.cornerY;
        const bool more = WriteTreeChanges(client, state.objs, ValueTag::kObj, batch.objs);
        SendMapMessage(client, std::move(batch));
        // Later rounds depend on whether the last batch was full, no longer on what the caller
        // asked for.
        changed = more;
        return more;
    });
}

namespace {

/// The fields of message 7 that tell where the client looks from.
struct EyeFacts {
    Value viewer;
    const PooledAppearance* look = nullptr;
    Value area;
    uint16_t sightX = 0;
    uint16_t sightY = 0;
    Value outermost;
    std::array<float, 2> floats{};
};

EyeFacts GatherEyeFacts(const ServerClient& client, const Mob& mob) {
    EyeFacts facts;
    const Value eye = client.view.eye.Get();
    // Without an eye of its own the client looks from its mob.
    facts.viewer = ValueIsFalse(eye) ? mob.self : eye;
    const Movable* viewer = GetMovable(facts.viewer);
    facts.look = viewer ? GetAppearance(viewer->appearance) : nullptr;
    facts.area = ClientArea(client);
    // The place is that of the mob, not of the eye. For a mob inside an object on a turf it is
    // that turf; if the way outwards ends elsewhere, both coordinates are `kNoId`.
    if (const std::optional<TurfPoint> place = TurfValueToXYZ(OuterPlace(mob.self))) {
        facts.sightX = static_cast<uint16_t>(place->x);
        facts.sightY = static_cast<uint16_t>(place->y);
    } else {
        facts.sightX = facts.sightY = kNoId;
    }
    facts.outermost = OutermostMovable(facts.viewer);

    // Taken from the eye itself, not from `viewer`. A client without an eye gets the width of an
    // icon as its step, whatever step its mob has, and so does an eye whose step is 0.
    const Movable* eyeMovable = GetMovable(eye);
    const float step = eyeMovable ? eyeMovable->stepSize : static_cast<float>(world.tile.iconWidth);
    facts.floats = {facts.look ? facts.look->glideSize : 0,
                    step != 0 ? step : static_cast<float>(world.tile.iconWidth)};
    // The mark of whole-tile steps goes with the first step that is not one.
    const bool stepsOffTiles = GetMovementMode(world.header.secondFlags) == MovementMode::kLegacy &&
                               !world.header.flags.Has(WorldFlag::kNoIcons);
    // The first float is then the step in place of the glide size. With a glide size of 8 and a
    // step of 32, such a client is sent 32 and 32, an older one 8 and 32.
    if (client.clientVersion >= kStepGlidesSince && stepsOffTiles) facts.floats[0] = facts.floats[1];
    return facts;
}

void SendAreaMobs(ServerClient& client, const MovableScan& scan, bool changed) {
    ClientMapState& state = client.map;
    const Mob* mob = client.GetMobRecord();
    if (!mob) return;
    SentEye& sent = state.eye;
    to_client::AreaMobs message;
    bool listChanged = false;
    if (client.clientVersion >= 494) {
        // Either value being due marks the field that covers both, so both are stored and both
        // requests to send them again are met together.
        if (sent.mustResendSeeInDark || sent.seeInDark != mob->seeInDark || sent.mustResendSeeInvisible ||
            sent.seeInvisible != mob->seeInvisible) {
            sent.seeInDark = mob->seeInDark;
            sent.seeInvisible = mob->seeInvisible;
            sent.mustResendSeeInDark = sent.mustResendSeeInvisible = false;
            message.fields |= message.kSeeing;
            listChanged = true;
        }
    }
    const Value container = scan.container;
    const Area* area = GetArea(IdIfType(container, ValueTag::kArea));
    const Movable* holder = GetMovable(container);
    // The look is that of the area, or else of the obj or mob that holds the client. Comparing it
    // as well as the container sends the message when the place merely looks different.
    const AppearanceId look = area ? area->appearance : holder ? holder->appearance : kNoId;
    if (sent.area != container || sent.areaAppearance != look) {
        sent.area = container;
        sent.areaAppearance = look;
        listChanged = true;
    }
    // Standing in a place that holds none, it sees itself.
    const Movable* first = FirstMobIn(container);
    // When alone, the chain is the mob itself, and its `next` must not be followed, so the step
    // function ends it at once.
    const bool alone = first == nullptr;
    listChanged |= CompareHeld(
        state.besideMobs, alone ? mob : first,
        [&](const Movable& movable) { return alone ? nullptr : NextMob(movable); }, true);
    const uint32_t sight = mob->sight.Bits();
    if (sent.sight != sight || sent.mustResendSight) {
        sent.sight = sight;
        sent.mustResendSight = false;
        listChanged = true;
    }
    if (listChanged) {
        // A client that still has a map window is told to empty its map, and the records of what
        // it was sent are dropped with it. The lists of what its mob holds are cleared too, so
        // `SendMobContents` compares with nothing and describes all of it again.
        if (state.sentCentre) {
            SendMapMessage(client, to_client::EmptyMapUpdate{});
            state.ForgetAll();
            state.ownObjs.clear();
            state.ownMobs.clear();
        }
        message.seeInDark = mob->seeInDark;
        message.seeInvisible = mob->seeInvisible;
        // The top bit of 16 says that the mob sees in the dark. A sight of 20 goes as 20 without
        // it, and as 20 + 32768 = 32788 when `seeInDark` is not 0.
        message.sight = sight < 128 && mob->seeInDark == 0 ? sight : sight | (mob->seeInDark != 0 ? 0x8000 : 0);
        message.container = ShowMapValue(client, container);
        message.mobs = TakeHeldChange(client, state.besideMobs);
        SendMapMessage(client, std::move(message));
    }
    if (!changed || client.clientVersion < to_client::kLevelsSince) return;
    SendBatches(client, [&] {
        to_client::EyeAndMobs batch{.peer = PeerOf(client), .fields = {}};
        const bool more = WriteTreeChanges(client, state.mobs, ValueTag::kMob, batch.mobs);
        SendMapMessage(client, std::move(batch));
        // Set after the last batch of a run. If the link became busy first, it is left as it was.
        if (!more) state.sentImageSync = true;
        return more;
    });
}

}  // namespace

void SendMobChanges(ServerClient& client, const MovableScan& scan, bool changed) {
    if (!scan.looksFromMap) return SendAreaMobs(client, scan, changed);
    ClientMapState& state = client.map;
    const Mob* mob = client.GetMobRecord();
    if (!mob) return;
    state.lastLookedFromMap = true;
    const uint32_t version = client.clientVersion;
    const EyeFacts facts = GatherEyeFacts(client, *mob);
    const std::optional<TurfPoint> centre = GetViewCentre(client);
    const auto centreX = static_cast<int16_t>(centre ? centre->x : 0);
    const auto centreY = static_cast<int16_t>(centre ? centre->y : 0);

    // The offsets are part of the message but have no field of their own, so the flag makes a
    // message go out even if nothing else changed.
    if (client.updateFlags.Has(ClientUpdate::kOffsets)) {
        client.updateFlags.Clear(ClientUpdate::kOffsets);
        changed = true;
    }
    SendBatches(client, [&] {
        using to_client::EyeExtra;
        using to_client::EyeField;
        SentEye& sent = state.eye;
        to_client::EyeAndMobs message{.peer = PeerOf(client)};
        // Compares with what was last sent and stores the new value at once. In a second batch of
        // the same run these fields are equal again, so it carries mobs alone.
        const auto mark = [&](auto& stored, auto now, EyeField field) {
            if (stored == now) return;
            stored = now;
            message.fields.Set(field);
        };
        const auto sightX = static_cast<int16_t>(facts.sightX);
        const auto sightY = static_cast<int16_t>(facts.sightY);
        // Each axis has one field for the sight and the centre together. Both are stored only
        // after both tests, since each test reads a pair.
        if (sent.sightX != sightX || sent.centreX != centreX) message.fields.Set(EyeField::kX);
        if (sent.sightY != sightY || sent.centreY != centreY) message.fields.Set(EyeField::kY);
        sent.sightX = sightX, sent.centreX = centreX, sent.sightY = sightY, sent.centreY = centreY;
        mark(sent.cornerX, static_cast<int16_t>(scan.cornerX), EyeField::kCornerX);
        mark(sent.cornerY, static_cast<int16_t>(scan.cornerY), EyeField::kCornerY);
        const uint32_t sight = mob->sight.Bits();
        // The exchange comes first in the test, so the request is cleared even when the value
        // differs anyway. Were it second, it could stay up and cause one more message.
        if (std::exchange(sent.mustResendSight, false) || sent.sight != sight) {
            sent.sight = sight;
            // A sight below 256 goes into the ordinary field and a larger one into the extra: 255
            // sets `kSight`, 256 sets `kLongSight`.
            sight < 256 ? message.fields.Set(EyeField::kSight) : message.extras.Set(EyeExtra::kLongSight);
        }
        if (std::exchange(sent.mustResendSeeInDark, false) || sent.seeInDark != mob->seeInDark) {
            sent.seeInDark = mob->seeInDark;
            message.extras.Set(EyeExtra::kSeeInDark);
        }
        if (std::exchange(sent.mustResendSeeInvisible, false) || sent.seeInvisible != mob->seeInvisible) {
            sent.seeInvisible = mob->seeInvisible;
            message.extras.Set(EyeExtra::kSeeInvisible);
        }
        mark(sent.area, facts.area, EyeField::kArea);
        // The floats have no field of their own and travel with the X or Y part. If neither is
        // due, `kX` is set to carry them.
        if (sent.viewFloats != facts.floats) {
            sent.viewFloats = facts.floats;
            if (!message.fields.Has(EyeField::kX) && !message.fields.Has(EyeField::kY))
                message.fields.Set(EyeField::kX);
        }
        if (client.updateFlags.Has(ClientUpdate::kAppearance)) {
            // The flag is lowered for each version, whether or not an extra can be set for it, so
            // it does not stay up for an older client.
            client.updateFlags.Clear(ClientUpdate::kAppearance);
            if (version >= to_client::kFloatGlidesSince) message.extras.Set(EyeExtra::kClientPixels);
            if (version >= to_client::kViewOffsetsInEyeUntil) message.extras.Set(EyeExtra::kViewShift);
        }
        if (client.updateFlags.Has(ClientUpdate::kEye)) {
            client.updateFlags.Clear(ClientUpdate::kEye);
            if (version >= to_client::kViewOffsetsInEyeUntil) message.extras.Set(EyeExtra::kViewShift);
        }
        const bool eyeBlock = message.fields.Has(EyeField::kX) || message.fields.Has(EyeField::kY);
        // The limits can go just with an X or Y part. Until a message has one, the flag stays up
        // and the change waits.
        if (eyeBlock && client.clientBuild >= to_client::kEyeTargetBuild &&
            client.updateFlags.Has(ClientUpdate::kPixelBounds)) {
            client.updateFlags.Clear(ClientUpdate::kPixelBounds);
            message.extras.Set(EyeExtra::kEdgeLimit);
        }
        if (message.fields.Bits() != ToUnderlying(EyeField::kFresh) || !message.extras.IsEmpty()) changed = true;
        // Leaves before the tree is touched, so no change bit is lowered without a message to
        // carry it.
        if (!changed) return false;

        message.sightX = facts.sightX;
        message.sightY = facts.sightY;
        message.centreX = static_cast<uint16_t>(centreX);
        message.centreY = static_cast<uint16_t>(centreY);
        message.eyeIsPlayer = facts.outermost == mob->self;
        message.eyeTag = facts.outermost.tag;
        message.eyeId = facts.outermost.datum;
        // Bit 0 stands for following by pixels across, bit 1 for up and down; 3 means both.
        message.eyeMode =
            static_cast<uint8_t>((client.view.followsPixelsX ? 1 : 0) | (client.view.followsPixelsY ? 2 : 0));
        if (facts.look) {
            message.viewerFlags = facts.look->flags.Bits();
            const Movable* viewer = GetMovable(facts.viewer);
            // Such a client learns from the flags alone how the eye moves, so for a viewer that
            // moves by pixels the flags are rewritten in the message. The appearance itself keeps
            // its own.
            if (client.clientVersion < kStepGlidesSince && viewer && UsesPixelMovement(*viewer))
                message.viewerFlags = (message.viewerFlags & ~kTileGlideFlags) | kPixelGlideFlag;
            const Value viewerTurf = GetValueTurf(facts.viewer);
            if (const std::optional<TurfPoint> at = TurfValueToXYZ(viewerTurf)) {
                message.viewerX = static_cast<uint16_t>(at->x);
                message.viewerY = static_cast<uint16_t>(at->y);
            }
            const PixelOffsets& offsets = facts.look->pixelOffsets;
            message.viewerOffsets = {offsets.x, offsets.y, offsets.w, offsets.z};
        }
        message.glide = facts.floats[0];
        message.step = facts.floats[1];
        const PixelOffsets& own = client.pixelOffsets;
        const ClientView& view = client.view;
        // The casts keep the low 16 bits, so a negative offset wraps: -4 travels as 65532.
        message.viewOffset = {static_cast<uint16_t>(view.offsetX + own.x), static_cast<uint16_t>(view.offsetY + own.y),
                              static_cast<uint16_t>(own.z)};
        message.cornerX = scan.cornerX;
        message.cornerY = scan.cornerY;
        message.sight = sight;
        // Converted only when the field is sent; otherwise `message.area` keeps its default.
        if (message.fields.Has(EyeField::kArea)) message.area = ShowMapValue(client, facts.area);
        message.seeInDark = mob->seeInDark;
        message.seeInvisible = mob->seeInvisible;
        message.clientPixels = {static_cast<uint16_t>(own.x), static_cast<uint16_t>(own.y)};
        message.viewShift = {static_cast<uint16_t>(view.offsetX + own.x), static_cast<uint16_t>(view.offsetY + own.y),
                             static_cast<uint16_t>(own.w), static_cast<uint16_t>(own.z)};
        const TileBox& bounds = view.pixelBounds;
        message.edgeLimit = {bounds.left, bounds.bottom, bounds.right, bounds.top};

        const bool more = WriteTreeChanges(client, state.mobs, ValueTag::kMob, message.mobs);
        SendMapMessage(client, std::move(message));
        if (!more) state.sentImageSync = true;
        // After the first batch, another is due just when the trees left something over; the eye
        // fields have been stored as sent by then.
        changed = more;
        return more;
    });
}

void SendParticleChanges(ServerClient& client) {
    if (!std::exchange(client.map.particlesPending, false)) return;
    // Sending can drop the client, so it is found again through the ticket before each tree is
    // read.
    const ClientTicket ticket(client);
    for (ObjectTree* tree : {&client.map.objs, &client.map.mobs}) {
        ServerClient* found = ticket.Find();
        if (!found) return;
        MovableChanges changes;
        // Cleared for each tree, before its entries are made. The bytes must last until the
        // message for that tree has been sent.
        particleRecords.clear();
        for (ObjectRecord& record : tree->records) {
            if (!record.changes.Has(RecordChange::kParticles)) continue;
            if (changes.particles.size() == kMostPerBatch) {
                // The rest keep their bits and the flag is raised again, so the next call goes on
                // where this one stopped: of 300 marked objs, 250 go now and 50 then.
                found->map.particlesPending = true;
                break;
            }
            changes.particles.push_back(DescribedParticles(record, found->clientBuild));
            record.changes.Clear(RecordChange::kParticles);
        }
        if (changes.particles.empty()) continue;
        if (tree == &found->map.objs) {
            // No corner and no eye fields are set in either message, so the client takes in the
            // particle sets and nothing else.
            SendToClient(*found, to_client::ObjBatch{.peer = PeerOf(*found), .fields = 0, .objs = std::move(changes)});
        } else {
            SendToClient(*found,
                         to_client::EyeAndMobs{.peer = PeerOf(*found), .fields = {}, .mobs = std::move(changes)});
        }
    }
}

void SendMobContents(ServerClient& client) {
    const Mob* mob = client.GetMobRecord();
    if (!mob) return;
    ClientMapState& state = client.map;
    // Both lists are compared before either result is tested. Joining the calls with `||` would
    // skip the second one and leave the list of mobs out of date in a message that carries both.
    const bool objsChanged = CompareHeld(state.ownObjs, GetObj(mob->contents.objs.first), NextObj, true);
    const bool mobsChanged = CompareHeld(state.ownMobs, GetMob(mob->contents.mobs.first), NextMob, true);
    if (!objsChanged && !mobsChanged) return;
    to_client::OwnContents message{TakeHeldChange(client, state.ownObjs), TakeHeldChange(client, state.ownMobs)};
    SendMapMessage(client, std::move(message));
}

}  // namespace orvak::server
