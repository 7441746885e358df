#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace orvak {

// clang-format off
/// The kind of a `Value`. Files and messages hold it in one byte; in memory it fills a word, so that a `Value` has no
/// padding. A tag named for an owner and a part (`kMobVerbs`) is a special list: a view of that part of the owner whose
/// id is the datum.
enum class ValueTag : uint32_t {
    kNull = 0,
    kTurf = 1,  ///< The datum is x + y * maxx + z * maxx * maxy, from zero. `kNoId` is a turf like any other.
    kObj = 2,
    kMob = 3,
    kArea = 4,
    kClient = 5,
    kString = 6,
    kUnresolved = 7,  ///< A constant that the compiler has yet to work out.
    kMobType = 8,  ///< Indexes the mob types; the other type tags index the types.
    kObjType = 9,
    kTurfType = 10,
    kAreaType = 11,
    kResource = 12,  ///< A file of the resource cache.
    kImage = 13,
    kWorld = 14,
    kList = 15,
    kArgs = 16,  ///< The arguments of the proc run with this instance id.
    kMobVerbs = 17,
    kObjVerbs = 18,
    kTurfVerbs = 19,
    kAreaVerbs = 20,
    kClientVerbs = 21,
    kSavefileDir = 22,
    kMobContents = 23,
    kTurfContents = 24,
    kAreaContents = 25,
    kWorldContents = 26,
    kMobGroup = 27,
    kObjContents = 28,
    kDatumType = 32,
    kDatum = 33,
    kDeleted = 34,  ///< Stands where a reference to a deleted object stood.
    kSavefile = 35,
    kSavefileType = 36,
    kProc = 38,
    kFile = 39,  ///< A file on disk. The datum is the string id of its name.
    kListType = 40,
    kResourceRef = 41,  ///< A type with the init proc that applies a map's var edits.
    kNumber = 42,  ///< The datum holds the bits of a float.
    kSavefileBuffer = 43,
    kMobVars = 44,
    kObjVars = 45,
    kTurfVars = 46,
    kAreaVars = 47,
    kClientVars = 48,
    kDatumVars = 49,
    kMobOverlays = 50,
    kMobUnderlays = 51,
    kObjOverlays = 52,
    kObjUnderlays = 53,
    kTurfOverlays = 54,
    kTurfUnderlays = 55,
    kAreaOverlays = 56,
    kAreaUnderlays = 57,
    kAppearance = 58,
    kClientType = 59,
    kPointer = 60,
    kInitCollector = 61,  ///< The `src` of an init proc that the loader runs only to measure it.
    kConstantExpression = 62,  ///< A constant that must be built at run time; in the compiler, a constant list.
    kImageType = 63,  ///< Also any type path without a tag of its own.
    kImageOverlays = 64,
    kImageUnderlays = 65,
    kImageVars = 66,
    kImageVerbs = 67,
    kImageContents = 68,
    kInternalObject = 69,  ///< The native side of a regex, an icon, a database and the like.
    kClientImages = 70,
    kClientScreen = 71,
    kSavefileVars = 72,
    kListVars = 73,  ///< The datum is the string id of a text that names the list.
    kWebImage = 74,
    kTurfVisContents = 75,
    kObjVisContents = 76,
    kMobVisContents = 77,
    kTurfVisLocs = 78,
    kObjVisLocs = 79,
    kMobVisLocs = 80,
    kWorldVars = 81,
    kGlobalVars = 82,
    kRefRecord = 83,  ///< Names an atom's filters, or one of them.
    kImageVisContents = 84,
};
// clang-format on

/// The size of a table that any tag may index, also one that came from a damaged file.
inline constexpr uint32_t kTagTableSize = 256;
inline constexpr ValueTag kLastValueTag = ValueTag::kImageVisContents;

constexpr ValueTag TagFromByte(uint8_t byte) {
    return static_cast<ValueTag>(byte);
}

constexpr uint8_t TagToByte(ValueTag tag) {
    return static_cast<uint8_t>(tag);
}

namespace detail {

struct TagTraits {
    uint8_t baseKind = 0;
    bool isList = false;
    bool isTypePath = false;
};

constexpr std::array<TagTraits, kTagTableSize> MakeTagTraits() {
    using enum ValueTag;
    std::array<TagTraits, kTagTableSize> traits;
    for (uint32_t tag = 0; tag < kTagTableSize; ++tag) traits[tag].baseKind = static_cast<uint8_t>(tag);

    const auto listsOf = [&](ValueTag owner, std::initializer_list<ValueTag> lists) {
        for (const ValueTag list : lists) traits[TagToByte(list)] = {.baseKind = TagToByte(owner), .isList = true};
    };
    listsOf(kMob,
            {kMobVerbs, kMobContents, kMobGroup, kMobVars, kMobOverlays, kMobUnderlays, kMobVisContents, kMobVisLocs});
    listsOf(kObj, {kObjVerbs, kObjContents, kObjVars, kObjOverlays, kObjUnderlays, kObjVisContents, kObjVisLocs});
    listsOf(kTurf,
            {kTurfVerbs, kTurfContents, kTurfVars, kTurfOverlays, kTurfUnderlays, kTurfVisContents, kTurfVisLocs});
    listsOf(kArea, {kAreaVerbs, kAreaContents, kAreaVars, kAreaOverlays, kAreaUnderlays});
    listsOf(kImage, {kImageVerbs, kImageContents, kImageVars, kImageOverlays, kImageUnderlays, kImageVisContents});
    listsOf(kClient, {kClientVerbs, kClientVars, kClientImages, kClientScreen});
    listsOf(kSavefile, {kSavefileDir, kSavefileVars});
    listsOf(kDatum, {kDatumVars});
    listsOf(kString, {kListVars});
    for (const ValueTag list : {kList, kArgs, kWorldContents, kWorldVars, kGlobalVars}) listsOf(list, {list});

    traits[TagToByte(kFile)].baseKind = TagToByte(kString);
    traits[TagToByte(kDeleted)].baseKind = TagToByte(kNull);
    for (const ValueTag type :
         {kMobType, kObjType, kTurfType, kAreaType, kDatumType, kSavefileType, kListType, kClientType, kImageType}) {
        traits[TagToByte(type)].isTypePath = true;
    }
    return traits;
}

inline constexpr std::array<TagTraits, kTagTableSize> kTagTraits = MakeTagTraits();

}  // namespace detail

/// The kind of object that the datum of such a value names: a special list gives its owner's tag, a file gives
/// `kString`, a deleted reference `kNull`, and every other tag itself.
constexpr ValueTag ValueBaseKind(ValueTag tag) {
    return TagFromByte(detail::kTagTraits[TagToByte(tag)].baseKind);
}

/// A plain or special list. The path `/list` itself is not one.
constexpr bool IsListTag(ValueTag tag) {
    return detail::kTagTraits[TagToByte(tag)].isList;
}

constexpr bool IsTypePathTag(ValueTag tag) {
    return detail::kTagTraits[TagToByte(tag)].isTypePath;
}

constexpr bool IsAtomTag(ValueTag tag) {
    return tag >= ValueTag::kTurf && tag <= ValueTag::kArea;
}

constexpr bool IsMovableTag(ValueTag tag) {
    return tag == ValueTag::kObj || tag == ValueTag::kMob;
}

}  // namespace orvak
