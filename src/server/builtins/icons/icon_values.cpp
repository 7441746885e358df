/*
 * Turns script values into icon records, and bounds how many icon objects hold pixels. A new
 * object joins a list shared by the world's icon objects, a use of its record moves it to the
 * front, and making one more retires the object at the back into a resource. A retired object
 * answers with that resource, so a caller gets either the live record or the one the store loads
 * from the file.
 */
#include "server/builtins/icons/icon_values.h"

#include <algorithm>
#include <list>
#include <utility>

#include "icons/formats/icon_files.h"
#include "server/builtins/icons/icon_store.h"
#include "server/builtins/icons/server_icon_context.h"
#include "server/model/tables/file_resources.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

constexpr size_t kMostLiveIcons = 20;

class IconObject;

/// The most recently used first. Each object shares it, since the last of them outlive the world's extensions.
using LiveIcons = std::list<IconObject*>;

struct LiveIconsOfWorld final : WorldExtension {
    std::shared_ptr<LiveIcons> icons = std::make_shared<LiveIcons>();
};

// An object is in the shared list exactly as long as it has a record. UseRecord relies on that, as
// it splices what the search finds without testing for the end. So the record given at the start
// must not be null.
class IconObject final : public InternalData {
public:
    explicit IconObject(IconRecordPtr record) : record(std::move(record)) { live->push_front(this); }
    ~IconObject() override { live->remove(this); }

    ResourceId StoreAsResource() override { return record ? Icons().Store(*record) : resource; }

    /// Null once it has been retired.
    IconRecordPtr UseRecord() {
        if (record) live->splice(live->begin(), *live, std::ranges::find(*live, this));
        return record;
    }

    /// Bounds the pixels that are held in memory.
    void RetireOldest() {
        // One call retires one object at most: at 21 live icons the last goes, which leaves 20
        // unless it could not be stored.
        if (live->size() > kMostLiveIcons) live->back()->Retire();
    }

private:
    /// One that cannot be stored keeps its record.
    void Retire() {
        // This also moves the object to the front, so that one that cannot be stored is not the
        // first to be tried again next time.
        const IconRecordPtr retired = UseRecord();
        resource = StoreAsResource();
        // The recipe shows whether the store worked: unless it is now a single reference, dropping
        // the record would lose the icon.
        if (!retired->Recipe().SingleRef()) return;
        record.reset();
        live->remove(this);
    }

    std::shared_ptr<LiveIcons> live = world.extensions.Get<LiveIconsOfWorld>().icons;
    IconRecordPtr record;
    ResourceId resource = kNoId;
};

IconObject* GetIconObject(Value value) {
    return GetInternalData<IconObject>(value, InternalKind::kIcon);
}

TypeFlags DatumFlags(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    return datum ? datum->flags : TypeFlags();
}

IconRecordPtr RecordOfObjectOrResource(Value value) {
    if (IconRecordPtr live = GetLiveIconRecord(value)) return live;
    // A retired object has no live record, so its resource is loaded instead.
    if (IconObject* object = GetIconObject(value)) return Icons().FileRecord(object->StoreAsResource());
    return value.Is(ValueTag::kResource) ? Icons().FileRecord(value.datum) : nullptr;
}

}  // namespace

bool IsIconValue(Value value) {
    if (!value.Is(ValueTag::kResource)) return GetIconObject(value) || DatumFlags(value).Has(TypeFlag::kIcon);
    const std::optional<IconFileBytes> file = ServerIconContext().File(value.datum);
    return file && isIconFile(*file);
}

IconRecordPtr GetIconRecord(Value value) {
    if (value.IsNull()) return Icons().FileRecord(kNoId);
    if (value.IsString() || value.Is(ValueTag::kFile)) {
        return RecordOfObjectOrResource(MakeRefValue(AddFileResource(StringText(value.datum)), ValueTag::kResource));
    }
    const TypeFlags flags = DatumFlags(value);
    if (!flags.Has({TypeFlag::kIcon, TypeFlag::kRscFile})) return RecordOfObjectOrResource(value);
    const StringId proc = flags.Has(TypeFlag::kIcon) ? FixedName::kIconProc : FixedName::kRscFile;
    // The result counts only as an icon object or a resource. If the proc returns another such
    // datum, that one's proc is not called in turn.
    return RecordOfObjectOrResource(OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, proc, value)).Get());
}

IconRecordPtr GetLiveIconRecord(Value value) {
    IconObject* object = GetIconObject(value);
    return object ? object->UseRecord() : nullptr;
}

OwnedValue MakeIconObjectValue(IconRecordPtr record) {
    OwnedValue made(NewInternalObject(InternalKind::kIcon, std::make_unique<IconObject>(std::move(record))));
    IconObject* object = GetIconObject(made.Get());
    object ? object->RetireOldest() : RuntimeError("out of memory");
    return made;
}

}  // namespace orvak::server
