#include "server/model/tables/types.h"

#include <algorithm>
#include <string_view>

#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

using enum ValueTag;

constexpr uint32_t kVersionOfClientType = 308;
constexpr uint32_t kVersionOfParentType = 279;

/// `kNull` for a path that is no root of a kind.
ValueTag RootTag(StringId path) {
    switch (path) {
        case FixedName::kObjPath:
        case FixedName::kAtomMovablePath: return kObjType;
        case FixedName::kMobPath: return kMobType;
        case FixedName::kTurfPath:
        case FixedName::kAtomPath: return kTurfType;
        case FixedName::kAreaPath: return kAreaType;
        case FixedName::kImagePath: return kImageType;
        case FixedName::kClientPath: return WorldVersion() >= kVersionOfClientType ? kClientType : kNull;
        default: return kNull;
    }
}

/// In a world so old that a type's path says what it descends from.
ValueTag TagFromPathText(std::string_view path) {
    constexpr std::pair<std::string_view, ValueTag> kRoots[] = {
        {"/obj", kObjType}, {"/mob", kMobType}, {"/turf", kTurfType}, {"/area", kAreaType}};
    const std::string_view first = path.substr(0, path.find('/', 1));
    for (const auto& [root, tag] : kRoots) {
        if (first == root) return tag;
    }
    return kDatumType;
}

Value MakePathValue(TypeId type, ValueTag tag) {
    return MakeRefValue(tag == kMobType ? FindMobTypeIndex(type) : type, tag);
}

Value SearchForPath(StringId path) {
    const std::string_view text = StringText(path);
    if (text.find("/proc/") != text.npos || text.find("/verb/") != text.npos) {
        for (ProcId id = 0; id < world.procs.size(); ++id) {
            if (const Proc* proc = GetProcRecord(id); proc && proc->path == path) return {kProc, id};
        }
        return kNullValue;
    }
    if (!text.starts_with('/')) return kNullValue;
    for (TypeId id = 0; id < world.types.size(); ++id) {
        if (id == kNoId || world.types[id].path != path) continue;
        return MakePathValue(id, WorldVersion() >= kVersionOfParentType ? GetTypeBaseTag(id) : TagFromPathText(text));
    }
    return kNullValue;
}

StringId InternalObjectPath(uint32_t id) {
    const InternalObject* object = GetInternalObj(id);
    if (object && object->kind == InternalKind::kIcon) return FixedName::kIconPath;
    return object && object->kind == InternalKind::kRegex ? StringId{FixedName::kRegexPath} : kNoId;
}

}  // namespace

TypeId GetValueTypeId(Value value) {
    if (const Object* object = GetObject(value)) return object->type;
    switch (value.tag) {
        case kTurf: return GetTurfTypeId(value);
        case kMobType: return GetMobTypeRecord(value.datum) ? GetMobTypeRecord(value.datum)->type : kNoId;
        case kObjType:
        case kTurfType:
        case kAreaType:
        case kDatumType:
        case kImageType:
        case kClientType: return value.datum;
        default: return kNoId;
    }
}

ValueTag GetTypeBaseTag(TypeId type) {
    Type* record = GetTypeRecord(type);
    if (!record) return kDatumType;
    for (const Type* ancestor = record; record->baseTag == kNull; ancestor = GetTypeRecord(ancestor->parent)) {
        if (!ancestor) return record->baseTag = kDatumType;
        record->baseTag = RootTag(ancestor->path);
    }
    return record->baseTag;
}

Value MakeTypePathValue(TypeId type) {
    return GetTypeRecord(type) ? MakePathValue(type, GetTypeBaseTag(type)) : kNullValue;
}

MobTypeId FindMobTypeIndex(TypeId type) {
    const auto found = std::ranges::find(world.mobTypes, type, &MobTypeRecord::type);
    return found != world.mobTypes.end() ? static_cast<MobTypeId>(found - world.mobTypes.begin()) : kNoId;
}

StringId TypePathStringId(Value value) {
    if (IsListTag(value.tag) || value.Is(kListType)) return InternPermanentString("/list");
    switch (value.tag) {
        case kSavefile:
        case kSavefileType: return InternPermanentString("/savefile");
        case kClient:
        case kClientType:
            return WorldVersion() >= kVersionOfClientType ? FixedName::kClientPath : InternPermanentString("/client");
        case kProc: return GetProcRecord(value.datum) ? GetProcRecord(value.datum)->path : kNoId;
        case kInternalObject: return InternalObjectPath(value.datum);
        default: {
            const Type* type = GetTypeRecord(GetValueTypeId(value));
            return type ? type->path : kNoId;
        }
    }
}

Value TypePathToValue(StringId path) {
    if (path == FixedName::kImagePath) return MakeRefValue(world.settings.imageType, kImageType);
    // Every path is a permanent string, and the id of any other may come to stand for another text.
    if (!GetStringEntry(path).permanent) return kNullValue;
    const auto [entry, isNew] = world.valuesByPath.try_emplace(path);
    if (isNew) entry->second = SearchForPath(path);
    return entry->second;
}

}  // namespace orvak::server
