/*
 * Answers two questions about a value by its tag: which type path it has, and whether what it
 * names still exists. Both are switches over the tag, so a new kind of value has to be considered
 * in each of them.
 */
#include "server/builtins/variables/value_types.h"

#include "server/model/appearances/appearance_pool.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/procs/call_stack.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {

using enum ValueTag;

Value GetValueTypeValue(Value value) {
    switch (value.tag) {
        case kTurf: return MakeRefValue(GetValueTypeId(value), kTurfType);
        case kObj: return MakeRefValue(GetValueTypeId(value), kObjType);
        case kArea: return MakeRefValue(GetValueTypeId(value), kAreaType);
        case kImage: return MakeRefValue(GetValueTypeId(value), kImageType);
        case kDatum: return MakeRefValue(GetValueTypeId(value), kDatumType);
        // A mob's path carries the id of its mob type, which is read from the mob's record, so a
        // missing mob has to be caught here.
        case kMob: return GetMob(value.datum) ? MakeRefValue(GetMob(value.datum)->mobType, kMobType) : kNullValue;
        case kAppearance: return MakeRefValue(world.settings.imageType, kImageType);
        case kClient: return {kClientType, 0};
        case kSavefile: return {kSavefileType, 0};
        // The many list tags, special lists included, share one type.
        default: return IsListTag(value.tag) ? Value{kListType, 0} : value;
    }
}

bool ValueExists(Value value) {
    const uint32_t id = value.datum;
    // Tags are folded to a base kind first, so a value that belongs to an object is judged by that
    // object.
    switch (const ValueTag kind = ValueBaseKind(value.tag)) {
        case kNull: return value.IsNull();
        case kWorld:
        case kWorldContents:
        case kWorldVars:
        case kGlobalVars:
        case kNumber:
        case kString:
        case kListType:
        case kSavefileType:
        case kClientType: return true;
        // Only a turf value itself must lie on the map; other tags that fold to this kind pass.
        case kTurf: return !value.Is(kTurf) || IsTurfOnMap(value);
        case kList: return GetListRecord(id);
        case kAppearance: return GetAppearance(id);
        case kProc: return GetProcRecord(id);
        case kMobType: return GetMobTypeRecord(id);
        case kResource: return world.resources->GetFile(id);
        case kResourceRef: return GetResourceRef(id);
        case kRefRecord: return GetRefRecord(id);
        case kPointer: return GetPointerRecord(id);
        case kSavefile: return world.savefiles.Find(id);
        case kArgs: return FindProcContextById(id);
        // The lookup takes the base kind with the value's id, since the value's own tag may not be
        // that of an object.
        default: return IsTypePathTag(kind) ? GetTypeRecord(id) != nullptr : GetObject({kind, id}) != nullptr;
    }
}

}  // namespace orvak::server
