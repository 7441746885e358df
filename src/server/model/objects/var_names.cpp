#include <algorithm>
#include <span>

#include "server/model/objects/variables.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

using namespace fixed_names;

/// A built-in var, and the version of the first compiler whose worlds list it.
struct ListedVar {
    constexpr ListedVar(FixedName name, uint32_t since = 0) : name(name), since(since) {}

    StringId name;
    uint32_t since;
};

// clang-format off
constexpr ListedVar kAtomVars[] = {
    kType, kParentType, kTag, kName, kDesc, kSuffix, kText, kIcon, kIconState, kOverlays, kUnderlays, kDir, kVisibility,
    kLuminosity, kOpacity, kDensity, kLayer, kGender, kMouseOverPointer, kMouseDragPointer, kMouseDropPointer,
    kMouseDropZone,
    {kVerbs, 311}, {kVars, 311}, {kContents, 311},
    {kInvisibility, 318}, {kInfraLuminosity, 318}, {kPixelX, 318}, {kPixelY, 318}, {kMouseOpacity, 318},
    {kPixelZ, 455}, {kOverride, 482},
    {kMaptext, 494}, {kMaptextWidth, 494}, {kMaptextHeight, 494},
    {kTransform, 500}, {kAlpha, 500}, {kColor, 500}, {kBlendMode, 501},
    {kAppearance, 508}, {kMaptextX, 508}, {kMaptextY, 508}, {kPlane, 509}, {kAppearanceFlags, 509},
    {kPixelW, 511}, {kFilters, 512}, {kRenderSource, 513}, {kRenderTarget, 513},
};

constexpr ListedVar kTurfVars[] = {kLoc, kX, kY, kZ, {kVisContents, 512}, {kVisLocs, 512}, {kVisFlags, 513}};

constexpr ListedVar kObjVars[] = {kAnimateMovement, kLoc, kX, kY, kZ, kScreenLoc, {kPixelStepSize, 318}};

constexpr ListedVar kMobVars[] = {
    kLoc, kX, kY, kZ, kSight, kClient, kGroup, kCkey, kKey,
    {kSeeInDark, 311}, {kSeeInvisible, 311}, {kSeeInfrared, 311},
    {kPixelStepSize, 318}, {kAnimateMovement, 448}, {kScreenLoc, 448},
};

constexpr ListedVar kMovableVars[] = {
    {kBounds, 490}, {kLocs, 490}, {kStepX, 490}, {kStepY, 490}, {kStepSize, 490}, {kBoundX, 490}, {kBoundY, 490},
    {kBoundWidth, 490}, {kBoundHeight, 490}, {kGlideSize, 490},
    {kVisContents, 512}, {kVisLocs, 512}, {kVisFlags, 513}, {kParticles, 514},
};

constexpr ListedVar kClientVars[] = {
    kMob, kEye, kLazyEye, kPreloadRsc, kCommandText, kCommandPrompt, kAuthenticate, kMousePointerIcon, kScreen, kView,
    kImages, kPerspective, kVirtualEye, kEdgeLimit, kPixelX, kPixelY, kControlFreak, kPixelZ,
    {kAddress, 480}, {kOrvakVersion, 480}, {kCgi, 480}, {kCkey, 480}, {kComputerId, 480}, {kDir, 480}, {kGender, 480},
    {kInactivity, 480}, {kKey, 480}, {kPixelStepSize, 480}, {kScript, 480}, {kShowMap, 480}, {kShowPopupMenus, 480},
    {kShowVerbPanel, 480}, {kStatobj, 480}, {kStatpanel, 480}, {kVerbs, 480},
    {kConnection, 487}, {kGlideSize, 490},
    {kBounds, 509}, {kBoundX, 509}, {kBoundY, 509}, {kBoundWidth, 509}, {kBoundHeight, 509}, {kColor, 509},
    {kPixelW, 511}, {kTickLag, 511}, {kFps, 511}, {kOrvakBuild, 512},
};

constexpr ListedVar kImageVars[] = {
    kAnimateMovement, kLoc, kX, kY, kZ, kScreenLoc, {kPixelStepSize, 318}, {kGlideSize, 490}, {kVisContents, 512},
};

constexpr ListedVar kWorldVars[] = {
    kAddress, kArea, kOrvakVersion, kCacheLifespan, kContents, kCpu, kHub, kHubPassword, kInternetAddress, kLog,
    kLoopChecks, kMaxx, kMaxy, kMaxz, kMob, kName, kParams, kPort, kRealtime, kSleepOffline, kStatus, kSystemType,
    kTickLag, kTime, kTurf, kUrl, kVersion, kView, kVisibility,
    {kTimeofday, 341}, {kHost, 400}, {kGameState, 432}, {kIconSize, 455}, {kMapFormat, 455}, {kFps, 490},
    {kReachable, 502}, {kTickUsage, 510}, {kOrvakBuild, 512},
};

constexpr ListedVar kDatumVars[] = {kTag, kType, kParentType, kVars};
constexpr ListedVar kSavefileVars[] = {kCd, kName, kEof, kDir};
constexpr ListedVar kListVars[] = {kLen};

constexpr ListedVar kSavedVars[] = {
    kName, kDesc, kSuffix, kText, kIcon, kIconState, kLuminosity, kOpacity, kDensity, kDir, kCd, kEof, kGender, kSight,
    kKey, kContents, kTag, kOverlays, kUnderlays, kLayer, kMouseDropZone, kScreenLoc, kSeeInDark, kInfraLuminosity,
    kInvisibility, kSeeInvisible, kSeeInfrared, kPixelX, kPixelY, kPixelZ, kBounds, kStepX, kStepY, kStepSize,
    kGlideSize, kMaptext, kMaptextWidth, kMaptextHeight, kTransform, kAlpha, kColor, kBlendMode, kMaptextX, kMaptextY,
    kPlane, kAppearanceFlags, kPixelStepSize,
    {kPixelW, 511}, {kVisContents, 512}, {kFilters, 512}, {kRenderSource, 513}, {kRenderTarget, 513}, {kVisFlags, 513},
};

/// Takes precedence: a var that has become temporary is in both tables.
constexpr ListedVar kTemporaryVars[] = {
    kVisibility, kVerbs, kLoc, kX, kY, kZ, kCkey, kGroup, kMouseOverPointer, kMouseDragPointer, kMouseDropPointer, kLocs,
    kBoundX, kBoundY, kBoundWidth, kBoundHeight,
    {kPixelStepSize, 490}, {kAppearance, 508}, {kVisLocs, 512}, {kParticles, 514},
};

constexpr ListedVar kTypeWideVars[] = {kType, kVars, kParentType};
// clang-format on

struct KindVars {
    ValueTag kind;
    std::span<const ListedVar> lists[3];
};

constexpr KindVars kVarsByKind[] = {
    {ValueTag::kTurf, {kTurfVars, kAtomVars}},
    {ValueTag::kObj, {kObjVars, kMovableVars, kAtomVars}},
    {ValueTag::kMob, {kAtomVars, kMobVars, kMovableVars}},
    {ValueTag::kArea, {kAtomVars}},
    {ValueTag::kImage, {kImageVars, kAtomVars}},
    {ValueTag::kClient, {kClientVars, kDatumVars}},
    {ValueTag::kDatum, {kDatumVars}},
    {ValueTag::kSavefile, {kSavefileVars, kDatumVars}},
    {ValueTag::kList, {kListVars, kDatumVars}},
    {ValueTag::kWorld, {kWorldVars}},
};

bool Lists(std::span<const ListedVar> vars, StringId name) {
    return std::ranges::any_of(vars, [name](ListedVar var) { return var.name == name && var.since <= WorldVersion(); });
}

std::vector<StringId> GlobalVarNames() {
    std::vector<StringId> names;
    const std::span<const uint32_t> declarations = IdArrayItems(world.globalVars);
    for (size_t index = 0; index < declarations.size(); index += 2) {
        if (declarations[index] < world.varNames.size()) names.push_back(world.varNames[declarations[index]]);
    }
    return names;
}

}  // namespace

std::optional<VarFlags> BuiltinVarModifier(StringId name) {
    if (Lists(kTypeWideVars, name)) return VarFlags{VarFlag::kGlobal, VarFlag::kTmp};
    if (Lists(kTemporaryVars, name)) return VarFlag::kTmp;
    if (Lists(kSavedVars, name)) return VarFlags();
    return std::nullopt;
}

std::vector<StringId> CollectVarNames(Value object) {
    if (object.Is(ValueTag::kWorld) && object != kWorldValue) return GlobalVarNames();

    std::vector<StringId> names;
    if (Type* type = GetTypeRecord(GetValueTypeId(object))) {
        for (const TypeVar& var : GetVarLayout(*type).Vars()) {
            if (var.isDeclared) names.push_back(var.name);
        }
    }
    const auto kind = std::ranges::find(kVarsByKind, object.tag, &KindVars::kind);
    if (kind == std::end(kVarsByKind)) return names;
    for (const std::span<const ListedVar> list : kind->lists) {
        for (const ListedVar var : list) {
            if (var.since <= WorldVersion()) names.push_back(var.name);
        }
    }
    return names;
}

}  // namespace orvak::server
