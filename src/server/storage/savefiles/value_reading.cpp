/*
 * Turns the records in a savefile node's data back into script values. ReadSavefileValueAt opens
 * the operation, moves to the named entry and lets a ValueDecoder read one record at the read
 * position; nested records recurse in that decoder, and references start another one in their
 * target's data. The operation shared by these calls notes what was made of which place, so two
 * references to one place give one value. It also counts depth: an object met too deep is created
 * at once, but its Read proc runs after the outermost record is done.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/storage/savefiles/file_errors.h"
#include "server/storage/savefiles/saved_values.h"
#include "server/storage/savefiles/value_records.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/streams.h"
#include "utils/numbers/conversions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

/// Before this format, an object's directories lay packed inside its record.
constexpr uint32_t kFormatOfObjectNodes = 251;

/// How deep in records, counted across objects, an object's contents are still read at once...
constexpr uint32_t kMaxDepthOfObjects = 200;
/// ...which leaves room for the deepest record that can be written, and for references along it.
constexpr uint32_t kMaxReadingDepth = kMaxDepthOfObjects + 2 * kMaxRecordDepth;

// The layer and the dir keep their defaults unless the field is a number, and offsets are clamped
// to 16 bits. The old form has three offsets for four members, so the third member is zero and the
// Z field goes last.
Appearance OldAppearanceFrom(std::span<const Value, kOldAppearanceFieldCount> fields) {
    const auto offset = [&](OldAppearanceField field) { return FloatToInt16Clamped(ValueToFloat(fields[field])); };
    Appearance look;
    look.icon = IdIfType(fields[kOldIcon], ValueTag::kResource);
    look.iconState = IdIfType(fields[kOldIconState], ValueTag::kString);
    look.text = IdIfType(fields[kOldText], ValueTag::kString);
    if (fields[kOldLayer].IsNumber()) look.layer = fields[kOldLayer].AsNumber();
    // The writer stores a dir if it was set explicitly, so one that is present is set the same way
    // here.
    if (fields[kOldDir].IsNumber()) look.SetExplicitDir(FloatToU8Clamped(fields[kOldDir].AsNumber()));
    look.pixelOffsets = {offset(kOldPixelX), offset(kOldPixelY), 0, offset(kOldPixelZ)};
    look.plane = kFloatPlane;
    return look;
}

OwnedValue CreateObject(Value type, std::optional<TurfPoint> at) {
    if (!at) return CreateInstance(kNullValue, type);
    const Value args[] = {GetTurfAt(*at)};
    return CreateInstance(kNullValue, type, args);
}

/// Where the turf that the current directory holds belongs.
TurfPoint ReadTurfPoint(Savefile& savefile) {
    // Coordinates are stored counted from one, so a stored 5 gives 4. The names are looked up
    // below the current directory, which must already be the object's node.
    const auto read = [&](StringId name) {
        return FloatToInt16Clamped(ValueToFloat(ReadSavefileValueAt(savefile, name).Get())) - 1;
    };
    return {read(FixedName::kX), read(FixedName::kY), read(FixedName::kZ)};
}

// Runs the object's Read proc with its own node as the current directory. Nothing happens if the
// slot holds no object any more or the savefile has been closed. The nesting counts toward the
// limit at which ReadObject puts further objects off.
void ReadContents(Savefile& savefile, const SavefileOperation::Deferred& contents) {
    const Value object = savefile.operation.values[contents.object];
    if (ValueIsFalse(object) || !savefile.File()) return;
    const Nesting nesting(savefile.operation.objectDepth);
    const DirectoryVisit visit(savefile);
    savefile.SetDirectory(*contents.node);
    const Value args[] = {savefile.AsValue()};
    CallProcByName(object, kServerCall, FixedName::kRead, object, args);
}

/// Each directory is its data with a length, then its children by name, then an empty name.
bool UnpackDirectories(SavefileFile& file, SavefileNode& top, ByteView packed) {
    // Walks the tree without recursion, so deep input cannot exhaust the stack. With one child
    // `a`, the bytes hold the top's data, "a", the data of `a`, an empty name that climbs back to
    // the top, and one that ends the walk. Data that is cut short ends it too and keeps what came
    // before; false means that a node could not be written or added.
    ByteReader in(packed);
    for (SavefileNode* node = &top; node;) {
        const ByteView data = in.ReadBytes(in.ReadU32());
        if (!in.Ok()) return true;
        if (!file.WriteData(*node, data)) return false;
        std::string_view name = in.ReadCString();
        for (; name.empty(); name = in.ReadCString()) {
            if (node == &top) return true;
            node = node->parent.get();
        }
        node = file.Tree().FindOrAddChild(*node, InternString(FitNodeName(name)));
    }
    return false;
}

/// Makes values of the records in one node's data.
class ValueDecoder {
public:
    // In order, a decoder passes over its bytes once. By reference, the same bytes can be reached
    // again and again, so what is read there is charged to an allowance.
    enum class Route : bool { kInOrder, kByReference };

    // `in` views the bytes that the member `data` keeps alive, so `data` must stay declared before
    // it. The place must have a position, which the place of a whole object lacks.
    ValueDecoder(Savefile& savefile, RecordPlace start, NodeData data, Route route)
        : savefile(savefile),
          operation(savefile.operation),
          start(std::move(start)),
          data(std::move(data)),
          in(*this->data, savefile.File()->Version()),
          route(route) {
        in.Seek(*this->start.position);
    }

    size_t Position() const { return in.Position(); }

    OwnedValue Read() {
        const Nesting nesting(operation.recordDepth);
        // The depth is counted in the operation, so it spans references and the reads that Read
        // procs make. The limit is 200 + 2 * 500 = 1200, and a record at depth 1201 fails the
        // reader. That puts it at its end, so the enclosing records in the same data stop as well.
        if (operation.recordDepth > kMaxReadingDepth || !Spend(1)) in.Fail();
        if (in.AtEnd()) return {};

        // Taken before the code is read, because a reference points at the code.
        const size_t position = in.Position();
        switch (const RecordCode code = in.ReadCode()) {
            case RecordCode::kNumber: return OwnedValue(MakeNumberValue(in.ReadFloat()));
            case RecordCode::kText: return ReadText();
            case RecordCode::kTypePath: return ReadType();
            case RecordCode::kObject: return ReadObject();
            case RecordCode::kReference: return ReadReference();
            case RecordCode::kOldObject:
            case RecordCode::kOldTurf: return ReadOldObject(code);
            case RecordCode::kOldBackReference: return ReadOldBackReference();
            case RecordCode::kFile:
            case RecordCode::kOldList:
            case RecordCode::kAssociation:
            case RecordCode::kList:
            case RecordCode::kOldAppearance:
            case RecordCode::kAppearance:
            case RecordCode::kMatrix: return ReadOnce(code, {start.node, start.generation, position});
            default: return {};
        }
    }

private:
    /// False once references have led over more bytes than a sound file could make them.
    bool Spend(size_t bytes) {
        // A record costs one byte, and a text its length on top: with 2000 left, a text of 300
        // leaves 1699. The subtraction stops at zero instead of wrapping, so a spent allowance
        // stays spent. Follow sets it before it makes a decoder of the other route.
        if (route == Route::kInOrder) return true;
        size_t& left = *operation.followedBytesLeft;
        left -= std::min(left, bytes);
        return left != 0;
    }

    OwnedValue ReadText() {
        const std::optional<std::string_view> text = in.ReadStoredText();
        return OwnedValue(text && Spend(text->size()) ? InternStringValue(*text) : kNullValue);
    }

    OwnedValue ReadType() {
        const OwnedValue path = ReadText();
        const StringId pathId = IdIfType(path.Get(), ValueTag::kString);
        const Value type = TypePathToValue(pathId);
        if (ValueIsFalse(type)) {
            ServerLogPrintf("Warning: type read from file (%s) is not defined\n", StringText(pathId).data());
        }
        return OwnedValue(type);
    }

    OwnedValue Known(const SavefileOperation::Read& read) const { return OwnedValue(operation.values[read.value]); }

    /// The first value that is made of a place is the one that counts.
    SavefileOperation::Read& Remember(const RecordPlace& place, Value value, bool isHeld = true) {
        const auto [entry, isNew] = operation.read.try_emplace(place);
        if (isNew) entry->second.value = operation.Keep(value);
        // Old back references are indexes into `held`, so a value is entered once, when it is
        // first made.
        if (isNew && isHeld) operation.held.push_back(entry->second.value);
        return entry->second;
    }

    /// For the records that a reference may point at.
    OwnedValue ReadOnce(RecordCode code, const RecordPlace& place) {
        // A reference may already have led to this record before reading in order gets here. If it
        // made a list at 40 that ended at 95, the reader goes on at 95 and gives that same list.
        // An end of 0 means not read through yet; a real end lies behind the code and cannot be 0.
        const auto known = operation.read.find(place);
        if (known != operation.read.end() && known->second.end != 0) {
            in.Seek(known->second.end);
            return Known(known->second);
        }
        const RootedValue made(ReadPayload(code, place));
        // A list has entered itself by now, so for it this finds the entry there is.
        SavefileOperation::Read& read = Remember(place, made.Get(), code != RecordCode::kMatrix);
        read.end = in.Position();
        return Known(read);
    }

    OwnedValue ReadPayload(RecordCode code, const RecordPlace& place) {
        switch (code) {
            case RecordCode::kFile: return ReadFile();
            case RecordCode::kOldAppearance: return ReadOldAppearance();
            case RecordCode::kAppearance: return ReadAppearance();
            case RecordCode::kMatrix: return NewMatrixDatum(in.ReadMatrix());
            default: return ReadList(code, place);
        }
    }

    OwnedValue ReadFile() {
        const size_t before = in.Position();
        const ResourceId resource = in.ReadFile();
        // The result can be ignored: once nothing is left, the charge for the next record fails.
        Spend(in.Position() - before);
        return OwnedValue(MakeRefValue(resource, ValueTag::kResource));
    }

    /// The list grows as its items come, so a count that lies costs nothing.
    OwnedValue ReadList(RecordCode code, const RecordPlace& place) {
        if (in.Remaining() < sizeof(uint32_t)) {
            in.Fail();
            return {};
        }
        RootedValue list(NewList());
        // Entered before its items are read, so that a reference from inside the list finds the
        // list itself.
        Remember(place, list.Get());
        for (ListRunReader runs(in, code); runs.HasItem();) {
            const RootedValue key(Read());
            const bool isAssociated = runs.EndKey();
            // The value is read even if the key cannot be appended below, or the reader would take
            // it for the next key.
            const OwnedValue value = isAssociated ? Read() : OwnedValue();
            // Looked up anew for each item, since reading one can run an object's Read proc, and
            // scripts may change or drop lists.
            ListRecord* record = GetList(list.Get());
            if (!record || !AppendListItem(*record, key.Get())) continue;
            if (isAssociated) SetListAssociation(*record, key.Get(), value.Get());
        }
        return list.Take();
    }

    OwnedValue ReadAppearance() {
        // The first record gives the look to start from, and the vars that follow are laid over
        // it. Their names are bare texts without a code. A count that is too high ends with the
        // data.
        ScopedMutableAppearance look(GetValueAppearanceId(Read().Get()));
        for (uint32_t count = in.ReadU32(); count != 0 && !in.AtEnd(); --count) {
            const OwnedValue name = ReadText();
            const RootedValue value(Read());
            static_cast<void>(BuildAppearanceFromVars(look, name->datum, value.Get()));
        }
        return OwnedValue(MakeAppearanceValue(ResolvePendingOverlays(look)));
    }

    OwnedValue ReadOldAppearance() {
        // A mask of 5 has bits 0 and 2, so a record for the icon and one for the layer follow and
        // the other six fields are null. A field of another kind is still read, to stay in step,
        // and then becomes null so that later fields keep their index.
        const uint8_t mask = in.ReadU8();
        ValueArray fields;
        for (int bit = 0; bit < kOldAppearanceFieldCount; ++bit) {
            OwnedValue field = mask >> bit & 1 ? Read() : OwnedValue();
            const bool isUsable = field->IsNumber() || field->IsString() || field->Is(ValueTag::kResource);
            fields.Push(isUsable ? field.Get() : kNullValue);
        }
        const Appearance look = OldAppearanceFrom(std::span(fields).first<kOldAppearanceFieldCount>());
        return OwnedValue(MakeAppearanceValue(AddUniqueAppearance(look)));
    }

    /// From the node whose data this is.
    SavefileNode* Resolve(std::string_view path, MissingNodes missing = MissingNodes::kFail) const {
        // Paths are relative to the node that holds the record. The savefile's current directory
        // will not do, since a followed reference reads in another node.
        SavefileFile* file = savefile.File();
        SavefileNode* from = file ? file->Tree().Revive(*start.node) : nullptr;
        return from ? file->Tree().Resolve(*from, path, missing) : nullptr;
    }

    OwnedValue ReadObject() {
        const std::string path(in.ReadStoredText().value_or(""));
        SavefileNode* node = in.Ok() ? Resolve(path) : nullptr;
        if (!node) {
            InternalBugPrinter("Missing savefile directory %s (cd=%s)\n", path.c_str(),
                               NodePathText(*start.node).c_str());
            return {};
        }
        const RecordPlace place = RecordPlace::OfObject(*node);
        if (const auto known = operation.read.find(place); known != operation.read.end()) return Known(known->second);

        // Until the object is there, a `type` that leads back to this node finds null.
        const SavefileOperation::Slot slot = Remember(place, kNullValue, false).value;
        const DirectoryVisit visit(savefile);
        savefile.SetDirectory(*node);
        const RootedValue type(ReadSavefileValueAt(savefile, FixedName::kType));
        // The slot stays null, so later references to this node give null without another try.
        if (ValueIsFalse(type.Get())) return OwnedValue(type.Get());

        const bool isTurf = type->Is(ValueTag::kTurfType);
        const Value made =
            CreateObject(type.Get(), isTurf ? std::optional(ReadTurfPoint(savefile)) : std::nullopt).Release();
        // Filled before the contents are read, so that references back to the object from its own
        // contents find it.
        operation.values[slot] = made;
        operation.held.push_back(slot);
        // At a record depth of 200, or at the object limit, the contents wait for
        // ReadDeferredObjects. Whoever asked gets the object at once, though still without its
        // contents.
        if (operation.objectDepth < kMaxObjectDepth && operation.recordDepth < kMaxDepthOfObjects) {
            ReadContents(savefile, {slot, place.node});
        } else {
            operation.deferredReads.push_back({slot, place.node});
        }
        // Taken from the slot again, since the Read proc has run and the object may be gone.
        return OwnedValue(operation.values[slot]);
    }

    OwnedValue ReadReference() {
        const std::string path(in.ReadStoredText().value_or(""));
        const uint32_t position = in.ReadU32();
        SavefileNode* node = in.Ok() ? Resolve(path) : nullptr;
        if (!node) {
            InternalBugPrinter("Missing path in savefile: %s\n", path.c_str());
            return {};
        }
        const RecordPlace place = RecordPlace::InData(*node, position);
        if (const auto known = operation.read.find(place); known != operation.read.end()) return Known(known->second);

        // A position equal to the length passes, and the decoder then finds itself at the end and
        // gives null.
        if (position > node->place.dataLength) {
            InternalBugPrinter("Missing data in savefile: %s\n", NodePathText(*node).c_str());
            return {};
        }
        // Lists are known from their start and do not get this far. This stops references that
        // lead to each other, such as one at A to B where B holds one to A, which would otherwise
        // recurse on.
        if (std::ranges::find(operation.followed, place) != operation.followed.end()) {
            InternalBugPrinter("Circular serial object pointer in: %s\n", savefile.File()->NameText());
            return {};
        }
        const RootedValue value(Follow(place));
        // Not held here, because the decoder at the target has already entered whatever counts.
        return Known(Remember(place, value.Get(), false));
    }

    OwnedValue Follow(const RecordPlace& place) {
        SavefileFile& file = *savefile.File();
        NodeData target = file.ReadData(*place.node);
        if (!target) return {};
        operation.followedData.push_back(target);
        // Set once per operation, at the first reference followed, to twice the file's size: a
        // file of 1000 bytes allows 2000.
        if (!operation.followedBytesLeft) operation.followedBytesLeft = size_t{FileSize(file.Stream())} * 2;

        operation.followed.push_back(place);
        // `followed` is a stack of the places being read. The destructor takes this one off again
        // on each way out.
        const struct Unfollower {
            std::vector<RecordPlace>& followed;
            ~Unfollower() { followed.pop_back(); }
        } unfollower{operation.followed};
        return ValueDecoder(savefile, place, std::move(target), Route::kByReference).Read();
    }

    OwnedValue ReadOldBackReference() {
        // Counts from zero in the order in which values were held, so index 2 is the third.
        const uint32_t index = in.ReadU32();
        if (index < operation.held.size()) return OwnedValue(operation.values[operation.held[index]]);
        ServerLogPrintf("Error: saved object reference cannot be resolved (%zu)\n", operation.held.size());
        return {};
    }

    OwnedValue ReadOldObject(RecordCode code) {
        const OwnedValue type = ReadType();
        std::optional<TurfPoint> at;
        // Braces fix the order of the three reads. The numbers are used as stored, with no one
        // taken off as in ReadTurfPoint.
        if (code == RecordCode::kOldTurf) at = TurfPoint{in.ReadU16(), in.ReadU16(), in.ReadU16()};
        const SavefileOperation::Slot slot = operation.Keep(CreateObject(type.Get(), at).Get());
        // Held before its contents are read, so they can refer back to it, and even if nothing was
        // created, so that the indexes of later values stay in step.
        operation.held.push_back(slot);

        const bool isPacked = in.Format() < kFormatOfObjectNodes;
        SavefileNode* found =
            isPacked ? UnpackContents() : Resolve(in.ReadStoredText().value_or(""), MissingNodes::kCreate);
        const NodeRef node = found ? found->shared_from_this() : nullptr;
        // Each object had a node to itself. Records that share one would multiply the objects with every level.
        if (node && !operation.read.contains(RecordPlace::OfObject(*node))) {
            operation.read[RecordPlace::OfObject(*node)].value = slot;
            ReadContents(savefile, {slot, node});
        }
        SavefileFile* file = node && isPacked ? savefile.File() : nullptr;
        // The unpacked directories were needed just for the Read proc. It may have closed the file
        // or removed the node, so both are checked before the removal.
        if (file && file->BeginChanges() && file->Tree().Has(*node)) file->Remove(*node);
        return OwnedValue(operation.values[slot]);
    }

    SavefileNode* UnpackContents() {
        const ByteView packed = in.ReadBytes(in.ReadU32());
        SavefileFile* file = savefile.File();
        // The packed bytes are consumed before any check, which leaves the reader at the next
        // record even if nothing can be unpacked.
        SavefileNode* parent = in.Ok() && Spend(packed.size()) && file && file->BeginChanges() ? Resolve("") : nullptr;
        SavefileNode* node = parent ? file->Tree().AddHiddenChild(*parent) : nullptr;
        if (!node || !UnpackDirectories(*file, *node, packed)) ReportSavefileError("error recreating temporary buffer");
        return node;
    }

    Savefile& savefile;
    SavefileOperation& operation;
    RecordPlace start;
    NodeData data;
    RecordReader in;
    Route route;
};

void ReadDeferredObjects(Savefile& savefile) {
    SavefileOperation& operation = savefile.operation;
    // Keeps the depth above zero, so that reads made by the Read procs add to this list instead of
    // working it off themselves.
    const Nesting nesting(operation.recordDepth);
    while (!operation.deferredReads.empty()) {
        // Taken off the list before the call, because the Read proc may add entries and so move
        // the storage.
        const SavefileOperation::Deferred next = std::move(operation.deferredReads.back());
        operation.deferredReads.pop_back();
        ReadContents(savefile, next);
    }
}

OwnedValue ReadNextRecord(Savefile& savefile) {
    const NodeData data = savefile.BeginReading();
    SavefileNode* directory = data ? savefile.Directory() : nullptr;
    if (!directory) return {};
    const RecordPlace place = RecordPlace::InData(*directory, savefile.ReadPosition());
    ValueDecoder decoder(savefile, place, data, ValueDecoder::Route::kInOrder);
    OwnedValue value = decoder.Read();
    savefile.SetReadPosition(data, decoder.Position());
    return value;
}

}  // namespace

OwnedValue ReadSavefileValueAt(Savefile& savefile, StringId path) {
    TraceCheckpoint();
    RootedValue value(kNullValue);
    {
        const OperationScope scope(savefile);
        std::optional<DirectoryVisit> visit;
        // Without a name, the read goes on from the current directory's own read position, so
        // repeated calls walk through its records.
        const bool isNamed = path != kNoId && path != FixedName::kEmpty;
        if (isNamed) visit.emplace(savefile);
        // An entry that cannot be made holds nothing; the directory's own data is not its.
        if (isNamed && !savefile.ChangeDirectory(StringText(path))) return {};
        value.Slot() = ReadNextRecord(savefile).Release();
        // The depth is back at zero here for the outermost read alone; one made inside a Read proc
        // leaves the list to it. The value is rooted outside the block, so it outlives the
        // operation.
        if (savefile.operation.recordDepth == 0) ReadDeferredObjects(savefile);
    }
    TraceCheckpoint();
    return value.Take();
}

}  // namespace orvak::server
