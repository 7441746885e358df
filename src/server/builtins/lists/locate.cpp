/*
 * Finds one value by type, or by a text that names it, in the whole world or in one container. A
 * search by type narrows the kinds of value to look through and takes the first item that passes
 * the type test. Areas and images in the world have steps of their own: an area can be made when
 * none is found, and images are searched in their own table. A text is resolved against the world
 * even when a container is given, and the result counts only if the container holds it.
 */
#include "server/builtins/lists/locate.h"

#include "server/builtins/lists/special_lists.h"
#include "server/builtins/type_queries.h"
#include "server/model/map/areas.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

/// The kinds of atom that can be of the type; all kinds of value for any other.
InputTypes KindsOfType(Value type) {
    // The two general paths are compared before the tag, because a movable may be an object or a
    // mob and one tag could not stand for both. An empty set does not limit the search.
    const StringId path = TypePathStringId(type);
    if (path == FixedName::kAtomPath) return {};
    if (path == FixedName::kAtomMovablePath) return {InputType::kObj, InputType::kMob};
    switch (type.tag) {
        case ValueTag::kMobType: return InputType::kMob;
        case ValueTag::kObjType: return InputType::kObj;
        case ValueTag::kTurfType: return InputType::kTurf;
        case ValueTag::kAreaType: return InputType::kArea;
        default: return {};
    }
}

OwnedValue FirstOfType(Value container, Value type) {
    return FindInList(container, KindsOfType(type), [type](Value item) { return IsTypeOf(item, type); })
        .value_or(OwnedValue());
}

OwnedValue LocateArea(Value type) {
    // The search comes first, so an area is asked for by type only when it gave null.
    OwnedValue area = FirstOfType(kWorldValue, type);
    return area->IsNull() ? OwnedValue(MakeRefValue(GetAreaOfType(RunningUsr(), type.datum), ValueTag::kArea)) : area;
}

OwnedValue LocateImage(Value type) {
    const ImageId id = world.images.FindIf([type](const Image& image) { return TypeIsA(image.type, type.datum); });
    return OwnedValue(MakeRefValue(id, ValueTag::kImage));
}

}  // namespace

OwnedValue LocateInWorld(Value wanted) {
    switch (wanted.tag) {
        case ValueTag::kString: return OwnedValue(FindTaggedValue(StringText(wanted.datum)));
        case ValueTag::kMobType:
        case ValueTag::kObjType:
        case ValueTag::kTurfType: return FirstOfType(kWorldValue, wanted);
        case ValueTag::kAreaType: return LocateArea(wanted);
        case ValueTag::kImageType: return LocateImage(wanted);
        // Any other kind of value, such as a number, locates nothing.
        default: return {};
    }
}

// The world is handled first because it has cases that a container lacks: images from their table
// and the making of areas. In a container a type without a match is just null.
OwnedValue LocateIn(Value wanted, Value container) {
    if (container == kWorldValue) return LocateInWorld(wanted);
    if (!wanted.IsString()) return FirstOfType(container, wanted);
    const OwnedValue tagged = LocateInWorld(wanted);
    // No limit on kinds, since a text may name any of them. If it named nothing, `tagged` is null,
    // and even a null item that matches gives null again.
    return FindInList(container, {}, [&tagged](Value item) { return item == tagged.Get(); }).value_or(OwnedValue());
}

}  // namespace orvak::server
