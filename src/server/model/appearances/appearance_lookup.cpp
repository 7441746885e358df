/*
 * Resolves a script value to the id of the appearance it shows, making an appearance where the
 * value has none of its own. The plain lookup goes by the value's tag, the shown lookup puts the
 * pixel offsets of movables and clients on top, and the overlay lookup adds a movable's present
 * direction. New ids come from the pool without a reference, so the composites cached on movables
 * and clients are held through appearance slots. Images, turf underlays and mouse pointers are
 * built from these same lookups.
 */
#include "server/model/appearances/appearance_lookup.h"

#include <cmath>
#include <ranges>
#include <vector>

#include "server/model/appearances/appearance_setters.h"
#include "server/model/appearances/appearance_vars.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/tables/file_resources.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/value_words.h"

namespace orvak::server {
namespace {

template <typename Record>
AppearanceId AppearanceOf(const Record* record) {
    return record ? record->appearance : kNoId;
}

// Overlays still pending on the mutable appearance are resolved first. Off the world thread that
// step is skipped, and the id last stored in the image is given.
AppearanceId ImageAppearance(const Image* image) {
    if (image && image->mutableAppearance && IsWorldThread()) return ResolvePendingOverlays(*image->mutableAppearance);
    return AppearanceOf(image);
}

// The record names the text without counting it. The text is held only once something takes a
// reference to the appearance.
AppearanceId IconStateAppearance(StringId state) {
    if (!IsWorldThread()) return kNoId;
    Appearance appearance;
    appearance.iconState = state;
    appearance.plane = kFloatPlane;
    return AddUniqueAppearance(std::move(appearance));
}

/// The resource that an icon datum, its native side or a file on disk turns into; `kNoId` for any other value.
ResourceId StoreIcon(Value value) {
    if (!IsWorldThread()) return kNoId;
    if (value.Is(ValueTag::kFile)) return AddFileResource(StringText(value.datum));
    if (const InternalObject* object = GetInternalObj(IdIfType(value, ValueTag::kInternalObject))) {
        return object->data ? object->data->StoreAsResource() : kNoId;
    }
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    // Both flags are needed, so a datum that is not an icon never has its proc called.
    if (!datum || !datum->flags.HasAll({TypeFlag::kIcon, TypeFlag::kRscFile})) return kNoId;
    // Adopting the result drops its reference when this returns, so the resource id goes out as a
    // bare number.
    const auto file = OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, FixedName::kRscFile, value));
    return IdIfType(file.Get(), ValueTag::kResource);
}

bool NeedsStoring(Value value) {
    return value.Is(ValueTag::kDatum) || value.Is(ValueTag::kInternalObject) || value.Is(ValueTag::kFile);
}

// The composite is built at the first request and then kept in its slot. Nothing here compares it
// with the appearance and offsets it was made from, so code that changes either has to clear the
// slot.
AppearanceId ClientShownAppearance(ClientRecord& client) {
    if (client.pixelOffsets.IsClear()) return client.appearance;
    if (client.compositeAppearance == kNoId && IsWorldThread()) {
        SetAppearanceSlot(client.compositeAppearance,
                          SetAppearancePixelOffsets(client.appearance, client.pixelOffsets));
    }
    return client.compositeAppearance;
}

// A null argument is skipped, not written as null, which is how the base keeps its own value for
// that var.
void ApplyImageArguments(Appearance& appearance, const ImageArguments& arguments) {
    const KeyedValue vars[] = {
        {FixedName::kIconState, arguments.iconState}, {FixedName::kLayer, arguments.layer},
        {FixedName::kPixelX, arguments.pixelX},       {FixedName::kPixelY, arguments.pixelY},
        {FixedName::kPixelZ, arguments.pixelZ},       {FixedName::kPixelW, arguments.pixelW},
    };
    for (const auto& [name, value] : vars) {
        if (!value.IsNull()) FindAppearanceVar(name)->write(appearance, value);
    }
    if (arguments.dir.IsNull()) return;
    appearance.SetExplicitDir(FloatToU8Clamped(ValueToFloat(arguments.dir)));
    // `AsOverlay` looks at this flag: an image made with dir 4 still faces 4 when it is added as
    // an overlay, while dir 0 clears the flag.
    appearance.flags.Set(AppearanceFlag::kKeepsDirAsOverlay, appearance.dir != 0);
}

AppearanceId MapUnderlayAppearance(ResourceRefId id) {
    constexpr uint32_t kUnmarkedUnderlaysVersion = 332;
    const ResourceRef* reference = GetResourceRef(id);
    if (!reference) {
        static bool reported = false;
        // The static flag lets only the first bad underlay be reported, however many a map has.
        if (!std::exchange(reported, true)) InternalBugPrinter("Bad turf underlay!\n");
        return kNoId;
    }
    const AppearanceId underlay = GetValueAppearanceId(reference->type);
    // A world of version 331 gets a marked copy of the underlay, one of version 332 the underlay
    // as it is.
    if (underlay == kNoId || WorldVersion() >= kUnmarkedUnderlaysVersion) return underlay;
    return EditAppearance(underlay, [](Appearance& copy) { copy.flags.Set(AppearanceFlag::kOldMapUnderlay); });
}

}  // namespace

AppearanceId GetValueAppearanceId(Value value) {
    // These values have no appearance themselves. They are first turned into a resource, and one
    // that gives none must stop here, or it would get an appearance without an icon.
    if (NeedsStoring(value)) {
        const ResourceId icon = StoreIcon(value);
        return icon == kNoId ? kNoId : IconFileAppearance(icon);
    }
    switch (ValueBaseKind(value.tag)) {
        case ValueTag::kTurf: return AppearanceOf(GetTurfCell(value.datum));
        case ValueTag::kObj:
        case ValueTag::kMob: return AppearanceOf(GetMovable(value));
        case ValueTag::kArea: return AppearanceOf(GetArea(value.datum));
        case ValueTag::kClient: return AppearanceOf(world.clients.Find(value.datum));
        case ValueTag::kImage: return ImageAppearance(GetImage(value.datum));
        case ValueTag::kAppearance: return value.datum;
        // The base kind may be that of a text for a value that is not one, so the value itself is
        // asked again.
        case ValueTag::kString: return value.IsString() ? IconStateAppearance(value.datum) : kNoId;
        case ValueTag::kResource: return IconFileAppearance(value.datum);
        case ValueTag::kMobType:
        case ValueTag::kObjType:
        case ValueTag::kTurfType:
        case ValueTag::kAreaType:
        case ValueTag::kImageType: return GetTypeAppearance(GetValueTypeId(value));
        default: return kNoId;
    }
}

// `shownFor` remembers which appearance the cached result was made from. Its reference also keeps
// that id from being freed and given to another look, which would make an old result seem current.
// If the appearance goes from 7 to 9, the result for 7 is dropped and one for 9 is built. A change
// of the offsets alone is not noticed here, so whoever makes it has to clear `shownAppearance`.
AppearanceId GetMovableShownAppearance(Movable& movable) {
    if (movable.shownFor != movable.appearance) {
        SetAppearanceSlot(movable.shownFor, movable.appearance);
        ClearAppearanceSlot(movable.shownAppearance);
    }
    if (movable.appearance != kNoId && movable.shownAppearance == kNoId) {
        SetAppearanceSlot(movable.shownAppearance, SetAppearancePixelOffsets(movable.appearance, movable.pixelOffsets));
    }
    return movable.shownAppearance;
}

AppearanceId GetShownAppearanceId(Value value) {
    if (Movable* movable = GetMovable(value)) return GetMovableShownAppearance(*movable);
    if (ClientRecord* client = world.clients.Find(IdIfType(value, ValueTag::kClient)))
        return ClientShownAppearance(*client);
    return GetValueAppearanceId(value);
}

AppearanceId GetOverlayAppearanceId(Value value) {
    const AppearanceId id = GetShownAppearanceId(value);
    const Movable* movable = IsMovableTag(value.tag) ? GetMovable(value) : nullptr;
    // Only the field `dir` is written, not the flags that record how a direction was set. A
    // movable with dir 0 leaves the direction its appearance has.
    return movable && movable->dir != 0 && id != kNoId ? SetAppearanceDir(id, movable->dir) : id;
}

// Asking twice for one icon gives the same id, because the pool finds the equal record, so no
// table from icons to appearances is needed.
AppearanceId IconFileAppearance(ResourceId icon) {
    if (!IsWorldThread()) return kNoId;
    Appearance appearance;
    appearance.icon = icon;
    appearance.flags = AppearanceFlag::kVisible;
    appearance.plane = kFloatPlane;
    return AddUniqueAppearance(std::move(appearance));
}

ResourceId IconOfValue(Value value) {
    if (value.Is(ValueTag::kResource)) return value.datum;
    if (NeedsStoring(value)) return StoreIcon(value);
    // A text would only give an icon state without an icon, so it is turned away before a record
    // is made for it.
    const Appearance* appearance = value.IsString() ? nullptr : GetValueAppearance(value);
    return appearance ? appearance->icon : kNoId;
}

OwnedValue BuildImageAppearance(TypeId type, const ImageArguments& arguments) {
    const bool isIconFile = arguments.icon.Is(ValueTag::kResource);
    // An atom or another value with a look of its own replaces the type's look entirely. Only a
    // resource, which supplies just the icon, or null starts from the type.
    const bool startsFromType = GetTypeRecord(type) && (isIconFile || arguments.icon.IsNull());
    const AppearanceId base = startsFromType ? GetTypeAppearance(type) : GetOverlayAppearanceId(arguments.icon);
    const OwnedValue heldBase(MakeAppearanceValue(base));  // One that was made just for this goes again.

    // The returned value takes its reference before `heldBase` is destroyed, so parts that both
    // appearances share stay counted throughout, and a base that comes back unchanged survives.
    return OwnedValue(MakeAppearanceValue(EditAppearance(base, [&](Appearance& appearance) {
        if (!GetAppearance(base)) appearance.flags = AppearanceFlag::kVisible;
        if (isIconFile) appearance.icon = arguments.icon.datum;
        // The arguments come after the icon and the base, so they win over both.
        ApplyImageArguments(appearance, arguments);
    })));
}

AppearanceId AddTurfUnderlays(AppearanceId id, IdArrayId resourceRefs) {
    if (!GetAppearance(id) || IdArrayItems(resourceRefs).empty()) return id;
    const auto present = IdArrayItems(GetAppearance(id)->underlays);
    std::vector<AppearanceId> underlays(present.begin(), present.end());
    // Going backwards, references A, B, C are added as C, B, A behind the underlays already there.
    // Those that give no appearance are left out.
    for (const ResourceRefId reference : IdArrayItems(resourceRefs) | std::views::reverse) {
        if (const AppearanceId underlay = MapUnderlayAppearance(reference); underlay != kNoId)
            underlays.push_back(underlay);
    }
    return SetAppearanceUnderlays(id, IdArrayFromIds(underlays));
}

Value NormalisePointerValue(Value value) {
    constexpr float kLastBuiltinPointer = 7;
    // What has a look is stored as that look at this moment, so later changes to the atom do not
    // reach the pointer. Without an appearance the result is null.
    if (IsAtomTag(value.tag) || value.Is(ValueTag::kImage) || NeedsStoring(value)) {
        return MakeAppearanceValue(GetValueAppearanceId(value));
    }
    switch (value.tag) {
        case ValueTag::kString:
        case ValueTag::kMobType:
        case ValueTag::kObjType:
        case ValueTag::kTurfType:
        case ValueTag::kAreaType:
        case ValueTag::kImageType:
        case ValueTag::kResource:
        case ValueTag::kAppearance: return value;
        case ValueTag::kNumber: {
            const float number = value.AsNumber();
            // Whole numbers from 0 to 7 stay, so 3 is kept while 3.5, 8 and -1 become null. NaN
            // fails the comparisons and becomes null too.
            return number >= 0 && number <= kLastBuiltinPointer && number == std::floor(number) ? value : kNullValue;
        }
        default: return kNullValue;
    }
}

}  // namespace orvak::server
