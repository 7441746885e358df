/*
 * Turns script values into records and appends them to savefile nodes. ValueEncoder builds a whole
 * record in memory before anything is stored; an object in it gets a hidden node, a reference to
 * that node, and an entry on the operation's list of deferred writes. WriteLastDeferredObject
 * later fills the node with the type, a turf's coordinates and whatever the object's Write proc
 * stores, and that proc can come back through WriteSavefileValueAt. The operation remembers where
 * values went, so that a second mention becomes a reference and cycles end.
 */
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/appearance_changes.h"
#include "server/model/world/icon_cache.h"
#include "server/model/world/turfs.h"
#include "server/procs/runtime_errors.h"
#include "server/storage/savefiles/file_errors.h"
#include "server/storage/savefiles/saved_values.h"
#include "server/storage/savefiles/value_records.h"
#include "utils/containers/scoped_value.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

using Deferred = SavefileOperation::Deferred;

ResourceId ResourceOfStream(std::FILE* stream, StringId name, RscType type) {
    const auto crc = stream ? world.resources->WritableCache().AddFile(stream, StringText(name), type) : std::nullopt;
    return crc ? world.resources->GetId(CacheFile{*crc, type}) : kNoId;
}

ResourceId ResourceOfDiskFile(StringId name) {
    const std::optional<std::string> path = CheckFileAccess(StringText(name), FileUse::kReadAndWrite);
    // The opened file is a temporary that lives to the end of the whole expression, so the stream
    // stays open while it is added.
    return path ? ResourceOfStream(OpenFile(*path, "rb").get(), name, GetRscTypeByExt(*path)) : kNoId;
}

ResourceId ResourceOfIcon(Value object) {
    InternalData* icon = GetInternalData<InternalData>(object, InternalKind::kIcon);
    return icon ? icon->StoreAsResource() : kNoId;
}

/// Null for a field that is left out.
std::array<Value, kOldAppearanceFieldCount> OldFieldsOf(const Appearance& look) {
    // A number equal to its default, or one that is not a number at all, becomes null and takes no
    // room in the record. A layer of -1 is left out this way, and so is a dir that was not set
    // explicitly.
    const auto unless = [](float number, float absent) {
        return number == absent || std::isnan(number) ? kNullValue : MakeNumberValue(number);
    };
    std::array<Value, kOldAppearanceFieldCount> fields;
    fields[kOldIcon] = MakeRefValue(look.icon, ValueTag::kResource);
    fields[kOldIconState] = look.iconState == FixedName::kEmpty ? kNullValue : MakeStringValue(look.iconState);
    fields[kOldLayer] = unless(look.layer, -1);
    fields[kOldDir] = unless(look.flags.Has(AppearanceFlag::kDirWasSet) ? look.dir : 0, 0);
    fields[kOldPixelX] = unless(look.pixelOffsets.x, 0);
    fields[kOldPixelY] = unless(look.pixelOffsets.y, 0);
    fields[kOldText] = MakeStringValue(look.text);
    fields[kOldPixelZ] = unless(look.pixelOffsets.z, 0);
    return fields;
}

/// Makes the record of one value. The objects in it get their nodes, and are left for the caller to fill.
class ValueEncoder {
public:
    // `start` is where the finished record will be appended, and the places noted while encoding
    // count from it. Nothing else may be written to the directory between this and the append.
    explicit ValueEncoder(Savefile& savefile, SavefileNode& directory)
        : savefile(savefile),
          operation(savefile.operation),
          file(savefile.SharedFile()),
          directory(directory.shared_from_this()),
          start(savefile.WritePosition()),
          out(file->Version()) {}

    /// Nothing when the value is nested too deeply.
    std::optional<ByteView> Encode(Value value) {
        Write(value);
        if (!isTooDeep) return out.Bytes();
        // No later record may point into one that was never stored.
        std::erase_if(operation.written, [this](const auto& entry) {
            const RecordPlace& place = entry.second.place;
            return place.node == directory && place.position >= start;
        });
        return std::nullopt;
    }

private:
    void Write(Value value) {
        using enum ValueTag;
        const Nesting nesting(depth);
        // Once set, this stays set: a value at level 501 makes each later Write return at once,
        // and the half-made record is thrown away.
        isTooDeep |= depth > kMaxRecordDepth;
        if (isTooDeep) return;
        switch (value.tag) {
            case kNull: return out.WriteNull();
            case kNumber: return out.WriteNumberRecord(value.AsNumber());
            case kString: return out.WriteTextRecord(RecordCode::kText, StringText(value.datum));
            case kMobType:
            case kObjType:
            case kTurfType:
            case kAreaType:
            case kDatumType:
            case kImageType:
            case kProc: return WriteTypePathOf(value);
            case kResource: return WriteResource(value.datum);
            case kFile: return WriteResource(ResourceOfDiskFile(value.datum));
            case kSavefile: return WriteResource(ResourceOfSavefile(value));
            case kInternalObject: return WriteResource(ResourceOfIcon(value));
            case kTurf:
            case kObj:
            case kMob:
            case kArea: return WriteObject(value);
            case kImage:
                // The order matters, since asking for new forms can raise the file's version. It
                // is asked only for an image that has an appearance to store.
                return GetMutableAppearance(value) && out.RequireNewForms() ? WriteAppearance(value)
                                                                            : WriteObject(value);
            case kDatum: return IsMatrixDatum(value) ? WriteInline(value) : WriteObject(value);
            case kAppearance:
            case kRefRecord: return WriteInline(value);
            default: return IsListTag(value.tag) ? WriteInline(value) : WriteUnstorable(value);
        }
    }

    void WriteUnstorable(Value value) {
        InternalBugPrinter("Attempted to write ref type %hu\n", uint16_t{TagToByte(value.tag)});
        out.WriteNull();
    }

    void WriteTypePathOf(Value value) {
        out.WriteTextRecord(RecordCode::kTypePath, StringText(TypePathStringId(value)));
    }

    ResourceId ResourceOfSavefile(Value value) const {
        // A savefile is not stored within itself; it becomes null, as does one that is closed.
        // Another one is flushed first, so that its stream holds what was written to it.
        const SavefileRef other = value == savefile.AsValue() ? nullptr : GetSavefile(value.datum);
        if (!other || !other->SharedFile()) return kNoId;
        other->Flush();
        return ResourceOfStream(other->SharedFile()->Stream(), other->Name(), RscType::kSavefile);
    }

    void WriteResource(ResourceId resource) {
        if (resource != kNoId && world.iconCache) resource = world.iconCache->GetConvertedResource(resource);
        // Goes through WriteInline so that a file mentioned twice is stored once and then referred
        // to.
        resource == kNoId ? out.WriteNull() : WriteInline(MakeRefValue(resource, ValueTag::kResource));
    }

    /// False, with nothing written, unless this operation has stored the value and it is still there.
    bool WriteReferenceTo(Value value) {
        const auto known = operation.written.find(value);
        if (known == operation.written.end()) return false;
        const auto& [slot, place] = known->second;
        // The slot no longer matches once the value has gone, and the place is no longer current
        // once its data has. The value is then written anew.
        if (operation.values[slot] != value || !place.IsCurrent(file->Tree())) return false;
        out.WriteReferenceRecord(RelativeNodePath(*directory, *place.node), place.position);
        return true;
    }

    SavefileOperation::Slot Remember(Value value, RecordPlace place) {
        const SavefileOperation::Slot slot = operation.Keep(value);
        // Replaces a stale entry, so that later references lead to the newest record. Reading
        // differs: there the first value made of a place counts.
        operation.written.insert_or_assign(value, SavefileOperation::Written{slot, std::move(place)});
        return slot;
    }

    /// Below the directory that refers to it, unless the object's own directories would reach the bound there: then
    /// below the one where the outermost write began, which a reference reaches as well, so that a long chain of
    /// objects is written whole.
    SavefileNode& PlaceForObject() const {
        // A directory exactly 16 levels above the bound already counts as too deep. The outermost
        // directory is used just while it is still in the tree, since scripts may remove it.
        constexpr uint32_t kRoomForAnObject = 16;
        const SavefileNode* top = operation.top.get();
        const bool isTooDeep = top && file->Tree().Has(*top) && directory->Depth() + kRoomForAnObject >= kMaxNodeDepth;
        return isTooDeep ? *operation.top : *directory;
    }

    void WriteObject(Value object) {
        if (WriteReferenceTo(object)) return;
        SavefileNode* node = file->Tree().Has(*directory) ? file->Tree().AddHiddenChild(PlaceForObject()) : nullptr;
        if (!node) return out.WriteNull();
        // Locked from here until ObjectNodeScope lets go of the node, after the object has been
        // written.
        node->isLocked = true;
        // Remembered before it is filled, so that a mention of the object in its own contents
        // becomes a reference. The chain grows by one with each object that is found through
        // another.
        operation.deferredWrites.push_back(
            {Remember(object, RecordPlace::OfObject(*node)), node->shared_from_this(), operation.chain + 1});
        out.WriteReferenceRecord(RelativeNodePath(*directory, *node), std::nullopt);
    }

    /// What is stored within the data, and only once.
    void WriteInline(Value value) {
        if (WriteReferenceTo(value)) return;
        // Noted before the payload is written, so that a list which contains itself ends in a
        // reference. With a start of 100 and 12 bytes encoded so far the position is 112, that of
        // the code, which is where a reader looks it up.
        Remember(value, RecordPlace::InData(*directory, start + out.Size()));
        switch (value.tag) {
            case ValueTag::kResource: return out.WriteFileRecord(value.datum);
            case ValueTag::kDatum: return out.WriteMatrixRecord(MatrixFromValue(value).value_or(kIdentityMatrix));
            case ValueTag::kAppearance:
                return out.RequireNewForms() ? WriteAppearance(value) : WriteOldAppearance(value);
            case ValueTag::kRefRecord: return WriteList(ExpandRefRecord(value).Get());
            default: return WriteList(value);
        }
    }

    void WriteList(Value value) {
        const RootedValue list(value);
        // The items are copied and rooted, so the walk does not depend on the list itself.
        // Something that is not a list gives an empty one.
        ValueArray items = IsListTag(value.tag) ? ItemsOf(value) : ValueArray();
        const RootedSpan rooted(items);
        ListRunWriter runs(out);
        for (const Value& item : items) {
            Write(item);
            const ListRecord* plain = GetList(list.Get());
            // An item whose associated value is null is stored as a plain item. Lists without a
            // plain record have no associated values to store.
            const Value associated = plain ? GetListAssociation(*plain, item) : kNullValue;
            runs.EndKey(!associated.IsNull());
            if (!associated.IsNull()) Write(associated);
        }
        runs.EndList();
    }

    void WriteAppearance(Value holder) {
        const TypeId type = GetValueTypeId(holder);
        const OwnedValue shown(MakeAppearanceValue(GetShownAppearanceId(holder)));
        if (shown->IsNull()) return out.WriteNull();
        // Stores just the vars that differ from the look of the type, which ReadAppearance starts
        // from as well. Without a type, the comparison is with the look of no id.
        const Appearance base = CopyAppearance(type == kNoId ? kNoId : GetTypeAppearance(type));
        const std::vector<StringId> names = AppearanceChangedVars(CopyAppearance(shown->datum), base);

        out.WriteCode(RecordCode::kAppearance);
        WriteTypePathOf(MakeTypePathValue(type));
        out.WriteU32(static_cast<uint32_t>(names.size()));
        ScopedMutableAppearance vars(shown->datum);
        for (const StringId name : names) {
            out.WriteStoredText(StringText(name));
            // Writes a record for each name, null if the var has no value, so that the count stays
            // true.
            Write(GetMutableAppearanceVar(vars, name).value_or(OwnedValue()).Get());
        }
    }

    void WriteOldAppearance(Value appearance) {
        const auto fields = OldFieldsOf(CopyAppearance(appearance.datum));
        uint8_t mask = 0;
        // Bits follow the order of the fields: an icon and a dir alone give 1 + 8 = 9. The records
        // come in the same order.
        for (size_t bit = 0; bit < fields.size(); ++bit) mask |= static_cast<uint8_t>(!fields[bit].IsNull() << bit);
        out.WriteCode(RecordCode::kOldAppearance);
        out.WriteU8(mask);
        for (const Value field : fields) {
            if (!field.IsNull()) Write(field);
        }
    }

    Savefile& savefile;
    SavefileOperation& operation;
    std::shared_ptr<SavefileFile> file;
    NodeRef directory;
    size_t start;
    RecordWriter out;
    uint32_t depth = 0;
    bool isTooDeep = false;
};

/// Marks an object's node while the object is written, and unlocks it afterwards, also after an error.
class ObjectNodeScope {
public:
    explicit ObjectNodeScope(SavefileNode& node) : node(node) { node.isTakingObject = true; }
    ObjectNodeScope(const ObjectNodeScope&) = delete;
    ~ObjectNodeScope() { node.isTakingObject = node.isLocked = false; }

private:
    SavefileNode& node;
};

// ReadObject needs the type, and for a turf the coordinates, before it can make the object, so
// they get entries of their own. Coordinates are stored from one: 4 becomes 5. The first entry
// that fails ends the writing.
bool WriteIdentity(Savefile& savefile, Value object) {
    if (!WriteSavefileValueAt(savefile, FixedName::kType, MakeTypePathValue(GetValueTypeId(object)))) return false;
    const std::optional<TurfPoint> at = TurfValueToXYZ(object);
    const auto write = [&](StringId name, int coordinate) {
        return WriteSavefileValueAt(savefile, name, MakeNumberValue(static_cast<float>(coordinate + 1)));
    };
    return !at || (write(FixedName::kX, at->x) && write(FixedName::kY, at->y) && write(FixedName::kZ, at->z));
}

void WriteLastDeferredObject(Savefile& savefile) {
    SavefileOperation& operation = savefile.operation;
    // Taken off the list first, because the Write proc may add to it. It also keeps the node alive
    // for the marks below.
    const Deferred next = std::move(operation.deferredWrites.back());
    operation.deferredWrites.pop_back();
    // Set before the early returns, so that the node is unlocked on those ways out as well.
    const ObjectNodeScope marks(*next.node);
    if (!savefile.File()) return;
    // Bounds how far objects lead on to others, which the work list alone would not, as it does
    // not recurse.
    if (next.chain > kMaxObjectChain) {
        RuntimeErrorF("cannot open savefile buffer %s for write", ShownSavefilePath(NodePathText(*next.node)).c_str());
        return;
    }

    const Nesting nesting(operation.objectDepth);
    // Objects found while this one is written count from its chain: those met in one with chain 3
    // get 4.
    const ScopedValue<uint32_t> chain(operation.chain, next.chain);
    const DirectoryVisit visit(savefile, DirectoryVisit::Writes::kHeld);
    savefile.SetDirectory(*next.node);
    const Value object = operation.values[next.object];
    const Value args[] = {savefile.AsValue()};
    // The slot is null if the object has gone since it was put on the list, and then no proc is
    // called.
    if (WriteIdentity(savefile, object) && !object.IsNull()) {
        CallProcByName(object, kServerCall, FixedName::kWrite, object, args);
    }
}

/// An object that stands alone is written at once. Those in lists, and all that they lead to, form a work list instead
/// of a recursion.
bool WriteSavefileValue(Savefile& savefile, Value value) {
    const OperationScope scope(savefile);
    SavefileOperation& operation = savefile.operation;
    SavefileNode* directory = savefile.Directory();
    if (!directory) return false;
    // The first write of the operation sets this, and PlaceForObject falls back on it when nodes
    // get deep.
    if (!operation.top) operation.top = directory->shared_from_this();
    {
        ValueEncoder encoder(savefile, *directory);
        const std::optional<ByteView> record = encoder.Encode(value);
        // Nothing has been appended at this point, so a value that is nested too deeply leaves the
        // directory's data as it was.
        if (!record) return false;
        savefile.Append(*record);
    }
    // While a work list is being worked off, new objects are just added to it, and the loop
    // further out gets to them.
    if (operation.defersWrites || operation.deferredWrites.empty()) return true;
    // If the newest entry is the value itself, the value was an object and not something that
    // holds objects. It is written by recursion up to the object limit, and beyond that through
    // the work list.
    const bool standsAlone = operation.values[operation.deferredWrites.back().object] == value;
    if (standsAlone && operation.objectDepth < kMaxObjectDepth) {
        WriteLastDeferredObject(savefile);
    } else {
        WriteDeferredObjects(savefile);
    }
    return true;
}

}  // namespace

void WriteDeferredObjects(Savefile& savefile) {
    SavefileOperation& operation = savefile.operation;
    // Makes the writes that Write procs start leave their objects on the list, so that a long
    // chain is worked off in this loop without growing the stack.
    const ScopedValue<bool> defers(operation.defersWrites, true);
    while (!operation.deferredWrites.empty()) WriteLastDeferredObject(savefile);
}

bool WriteSavefileValueAt(Savefile& savefile, StringId path, Value value) {
    TraceCheckpoint();
    const SavefileFile* file = savefile.File();
    if (!file || file->IsCorrupt()) {
        RuntimeError(file ? "savefile is read-only" : "savefile not open");
        return false;
    }
    // A flush can fail in the middle of the work, also in a nested write, without a result to show
    // for it. The count is compared at the end, after the visit is over.
    const uint32_t failuresBefore = savefile.FailedFlushes();
    {
        std::optional<DirectoryVisit> visit;
        if (path != kNoId) visit.emplace(savefile);
        // An entry that cannot be made is not to be written over the directory's own data.
        const bool isReached = path == kNoId || savefile.ChangeDirectory(StringText(path));
        if (!isReached || !savefile.BeginWriting()) {
            RuntimeErrorF("cannot open savefile buffer %s for write",
                          path == kNoId ? "." : ShownSavefilePath(StringText(path)).c_str());
            return false;
        }
        if (!WriteSavefileValue(savefile, value)) return false;
    }
    TraceCheckpoint();
    return savefile.FailedFlushes() == failuresBefore;
}

}  // namespace orvak::server
