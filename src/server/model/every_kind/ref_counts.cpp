/*
 * Handles the reference counting that takes more than adding or subtracting one: kinds with their
 * own counters, missing records, and the last release, which deletes. A table indexed by tag leads
 * from a value to its counted record. A last release passes through ReleaseLastReference,
 * ReleaseReference and DeleteUnreferenced, and may come back here for whatever the deleted object
 * held; `world.releaseDepth` and `world.deferredReleases` keep that nesting bounded. The remaining
 * functions answer whether a value exists, survives or is counted.
 */
#include "server/model/values/ref_counts.h"

#include <string>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/objects/deletion.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

using enum ValueTag;

/// A chain of objects that each hold the next would otherwise be freed by a recursion as deep as it is long.
constexpr uint32_t kMaxReleaseDepth = 48;

// An empty table in which every lookup fails. It marks tags that can't be counted through a table
// here, as opposed to the null pointer for known tags that are not counted at all.
const RecordSlots kNoRecords;

constexpr bool IsKnownTag(ValueTag tag) {
    // The valid tags form two ranges with a gap between them, so a tag below the last one can
    // still be unknown.
    return tag <= kLastValueTag && (tag <= kObjContents || tag >= kDatumType);
}

constexpr const RecordSlots* CountTableOf(ValueTag tag) {
    // The base kind decides, so every tag that refers to some part of an object shares the count
    // of the object itself.
    switch (ValueBaseKind(tag)) {
        case kObj: return &world.objs;
        case kMob: return &world.mobs;
        case kArea: return &world.areas;
        case kClient: return &world.clients;
        case kString: return &world.strings;
        case kImage: return &world.images;
        case kList: return &world.lists;
        case kDatum: return &world.datums;
        case kSavefile: return &world.savefiles;
        case kPointer: return &world.pointers;
        case kInternalObject: return &world.internalObjects;
        case kRefRecord: return &world.refRecords;
        case kSavefileBuffer:
        case kAppearance:
        case kWebImage: return &kNoRecords;
        default: return IsKnownTag(tag) ? nullptr : &kNoRecords;
    }
}

constexpr std::array<const RecordSlots*, kTagTableSize> MakeCountTables() {
    std::array<const RecordSlots*, kTagTableSize> tables{};
    for (uint32_t tag = 0; tag < kTagTableSize; ++tag) tables[tag] = CountTableOf(static_cast<ValueTag>(tag));
    return tables;
}

Counted* FindCounted(Value value) {
    const RecordSlots* table = detail::kCountTables[TagToByte(value.tag)];
    // Null means either that the kind has no counts or that the record is missing; callers must
    // tell the two apart by the tag.
    return table ? table->FindCounted(value.datum) : nullptr;
}

void ReportMissingRecord(Value value, const char* operation) {
    if (!IsKnownTag(value.tag)) {
        ReportBadRef(value, operation);
        if (const std::string stack = CallStackText(); !stack.empty()) {
            InternalBugPrinter("Call stack: %s\n", stack.c_str());
        }
        return;
    }
    const ValueTag kind = ValueBaseKind(value.tag);
    if (kind == kSavefile) {
        if (world.isLoaded)
            InternalBugPrinter("Bad savefile in %s(%lu)\n", operation, static_cast<unsigned long>(value.datum));
        return;
    }
    // These kinds, and the null id, may lack a record without a message. Anything else is reported
    // under its base kind.
    const bool isSilent = kind == kPointer || kind == kInternalObject || kind == kRefRecord || value.datum == kNoId;
    if (!isSilent) ReportBadRef({kind, value.datum}, operation);
}

void SavefileBufIncRef(uint32_t id) {
    SavefileBuffer* buffer = GetSavefileBuf(id);
    // Only the step from 0 to 1 takes hold of the savefile and the path; later references just
    // raise the buffer's own count.
    if (!buffer || buffer->refCount++ != 0) return;
    ValueIncRef(MakeRefValue(buffer->savefile, kSavefile));
    StringIncRef(buffer->path);
}

void SavefileBufDecRef(uint32_t id) {
    SavefileBuffer* buffer = GetSavefileBuf(id);
    // The test for zero comes first, so that an extra release can't wrap the count around to a
    // huge number.
    if (buffer && buffer->refCount != 0 && --buffer->refCount == 0) DeleteSavefileBuf(id);
}

void ReleaseLastStringReference(StringId id, StringRecord& record) {
    // The count is set, not lowered. A permanent string gets its full count back and so never runs
    // out; any other drops to 0 and is deleted once the world is loaded.
    record.refCount = record.permanent ? kPermanentStringCount : 0;
    if (!record.permanent && world.isLoaded) DeleteString(id, record);
}

/// The count is zero already.
void DeleteUnreferenced(Value value) {
    // These four kinds are let go even while the world is loading. Everything below waits for a
    // loaded world.
    switch (value.tag) {
        case kPointer: return DeletePointerRecord(value.datum);
        case kInternalObject: return DeleteInternalObj(value.datum);
        case kRefRecord: return DeleteRefRecord(value.datum);
        case kSavefile: return world.savefiles.Find(value.datum)->OnLastRelease();
        default: break;
    }
    // A survivor stays in its table with a count of zero and can be referenced again.
    if (!world.isLoaded || SurvivesLastRelease(value)) return;
    if (!value.Is(kList)) return DeleteAbandonedObject(value);
    if (value.datum == kTempList) return InternalBugPrinter("Temp list dropped!\n");
    DeleteList(value.datum);
}

/// `record` is the value's, or null.
void ReleaseReference(Value value, Counted* record) {
    // A count that is already zero is left alone, so a surplus release neither wraps it nor
    // deletes twice.
    if (!record || record->refCount == 0 || --record->refCount != 0) return;
    // A reference to part of an object may be the last one; what gets deleted is then the object,
    // so the tag is reduced to its base kind.
    const Value released{ValueBaseKind(value.tag), value.datum};
    // A datum's record lies in the table of datums.
    if (released.tag == kDatum && world.isLoaded) {
        return DeleteAbandonedDatum(released.datum, static_cast<Datum&>(*record));
    }
    DeleteUnreferenced(released);
}

void ReleaseLastReference(Value value, Counted& record) {
    // The value is queued with its count not yet lowered; the loop below does that later. In a
    // chain of 1000 objects the first 48 nest, the 49th is queued, and the 48th level then frees
    // the other 952 one after another, each release queueing the next.
    if (world.releaseDepth >= kMaxReleaseDepth) return world.deferredReleases.push_back(value);
    ++world.releaseDepth;
    ReleaseReference(value, &record);
    while (!world.deferredReleases.empty()) {
        const Value deferred = world.deferredReleases.back();
        world.deferredReleases.pop_back();
        // The record is looked up again, since it may have gone while the value waited;
        // ReleaseReference ignores null.
        ReleaseReference(deferred, FindCounted(deferred));
    }
    --world.releaseDepth;
}

}  // namespace

// Being set up at compile time, the table is ready before any static object's constructor could
// count a value.
constinit const std::array<const RecordSlots*, kTagTableSize> detail::kCountTables = MakeCountTables();

void detail::IncRefSlowly(Value value) noexcept {
    switch (ValueBaseKind(value.tag)) {
        // A string that gets here has no record to count on, and that is accepted without a
        // message.
        case kString: return;
        case kAppearance: return AppearanceIncRef(value.datum);
        case kSavefileBuffer: return SavefileBufIncRef(value.datum);
        case kWebImage: return world.webImages ? world.webImages->IncRef(value.datum) : void();
        default: return ReportMissingRecord(value, "IncRefCount");
    }
}

void detail::DecRefSlowly(Value value) noexcept {
    switch (ValueBaseKind(value.tag)) {
        case kString:
            if (StringRecord* record = world.strings.Find(value.datum)) {
                // A string found here is taken to be at its last reference; the count is not
                // looked at again.
                return ReleaseLastStringReference(value.datum, *record);
            }
            // An id past the end of the string table is ignored, while an empty slot within it is
            // reported below.
            if (value.datum >= world.strings.IdLimit()) return;
            break;
        case kAppearance: return AppearanceDecRef(value.datum);
        case kSavefileBuffer: return SavefileBufDecRef(value.datum);
        case kWebImage: return world.webImages ? world.webImages->DecRef(value.datum) : void();
        default:
            if (Counted* record = FindCounted(value)) return ReleaseLastReference(value, *record);
    }
    ReportMissingRecord(value, "DecRefCount");
}

uint32_t GetRefCount(Value value) {
    const Counted* record = FindCounted(value);
    switch (value.tag) {
        // The arguments of a call have no counter: they count as 1 while the call can be
        // described, and as 0 after.
        case kArgs: return DescribeProcInstance(value.datum) ? 1 : 0;
        case kWebImage: return world.webImages ? world.webImages->RefCount(value.datum) : 0;
        case kSavefileDir: return 0;
        case kAppearance: record = GetAppearance(value.datum); break;
        default: break;
    }
    // Permanent strings report 0, whatever number their record holds.
    const bool isPermanent = ValueBaseKind(value.tag) == kString && GetStringEntry(value.datum).permanent;
    return record && !isPermanent ? record->refCount : 0;
}

bool SurvivesLastRelease(Value value) {
    switch (ValueBaseKind(value.tag)) {
        case kTurf: return value.datum < world.map.extent.TurfCount();
        // Only a reference to the mob itself qualifies, and only while the mob has a key; a mob
        // without one is deleted with its last reference.
        case kMob: return value.Is(kMob) && GetMob(value.datum) && GetMob(value.datum)->key != kNoId;
        case kArea:
        case kClient: return FindCounted(value) != nullptr;
        case kString: return GetStringEntry(value.datum).permanent;
        case kNull: return value.IsNull();
        case kResource:
        case kWorld:
        case kWorldContents:
        case kProc:
        case kConstantExpression:
        case kWorldVars:
        case kGlobalVars: return true;
        // Type paths are not owned by their references, so they outlast them; the client type is
        // the one exception made here.
        default: return IsTypePathTag(value.tag) && !value.Is(kClientType);
    }
}

bool ValueRefExists(Value value) {
    switch (ValueBaseKind(value.tag)) {
        case kNull: return value.IsNull();
        case kNumber:
        case kSavefileType:
        case kListType:
        case kClientType: return true;
        case kTurf: return value.datum < world.map.extent.TurfCount();
        case kWorld: return value == kWorldValue;
        case kMobType: return GetMobTypeRecord(value.datum) != nullptr;
        case kObjType:
        case kTurfType:
        case kAreaType:
        case kDatumType:
        case kImageType: return GetTypeRecord(value.datum) != nullptr;
        case kResource: return world.resources->GetFile(value.datum) != nullptr;
        case kProc: return GetProcRecord(value.datum) != nullptr;
        case kResourceRef: return GetResourceRef(value.datum) != nullptr;
        case kAppearance: return GetAppearance(value.datum) != nullptr;
        // These two are answered with false even when a record exists.
        case kPointer:
        case kInternalObject: return false;
        default: return FindCounted(value) != nullptr;
    }
}

void ReportBadRef(Value value, const char* operation) {
    if (!world.isLoaded) return;
    InternalBugPrinter("Bad ref (%x:%u) in %s", TagToByte(value.tag), value.datum, operation);
    // The position is appended to the same line: file and line number if the file is known,
    // otherwise the proc's name, otherwise nothing. The newline is therefore printed separately at
    // the end.
    if (const std::string file(GetCurrentProcFile()); !file.empty()) {
        InternalDebugPrinter("(QX %s:%u)", file.c_str(), GetCurrentProcLine());
    } else if (const std::string name(GetCurrentProcName()); !name.empty()) {
        InternalDebugPrinter("(QX %s)", name.c_str());
    }
    InternalDebugPrinter("\n");
}

}  // namespace orvak::server
