#include "builder/names/builtin_names.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "builder/database/world_database.h"
#include "builder/names/builtin_tables.h"
#include "builder/syntax/syntax_tree.h"
#include "world_format/code/fixed_names.h"
#include "world_format/values/direction.h"

namespace orvak::builder {
namespace {

constexpr float kOpaque = 255;
constexpr float kFloatPlane = -32767;

void NoteUse(BuiltinOwner owner, const Builtin& builtin) {
    WorldDatabase& database = Database();
    database.RequireVersions(builtin.serverVersion, builtin.clientVersion);
    database.flags = database.flags.Without(builtin.clearedFlags) | builtin.setFlags;
    database.secondFlags |= builtin.setSecondFlags;
    if (owner == BuiltinOwner::kClient && builtin.name == Symbol::kImportProc) database.settings.usesImport = true;
}

AccessStep StepOf(const Builtin& builtin, NameKind kind) {
    SyntaxNode& root = Tree().root;
    SyntaxNode* type = builtin.type == Symbol::kNone ? nullptr : root.FindChild(builtin.type);
    AccessStep step{builtin.id, builtin.flags | VarFlag::kBuiltin, type ? type : &root};
    step.flags.Set(VarFlag::kProc, kind == NameKind::kProc);
    step.flags.Set(VarFlag::kDatum, type && builtin.type == Symbol::kCgi);
    return step;
}

/// The number beside the first of the types that `type` is or derives from.
std::optional<Value> ByType(const SyntaxNode& type, std::initializer_list<std::pair<const SyntaxNode*, float>> rows) {
    for (const SyntaxNode* ancestor = &type; ancestor; ancestor = ancestor->GetParentType()) {
        for (const auto& [rowType, number] : rows) {
            if (rowType == ancestor) return MakeNumberValue(number);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<AccessStep> UseBuiltin(BuiltinOwner owner, Symbol name, NameKind kind) {
    if (name > kLastPredefinedSymbol) return std::nullopt;
    const BuiltinTable table = GetBuiltinTable(owner);
    const std::span<const Builtin> builtins = kind == NameKind::kProc ? table.procs : table.vars;
    const auto builtin = std::ranges::find(builtins, name, &Builtin::name);
    if (builtin == builtins.end()) return table.fallback ? UseBuiltin(*table.fallback, name, kind) : std::nullopt;
    NoteUse(owner, *builtin);
    return StepOf(*builtin, kind);
}

std::optional<BuiltinOwner> BuiltinOwnerOf(const SyntaxNode& type) {
    const RootTypes& types = Tree().types;
    if (&type == types.datum) return BuiltinOwner::kDatum;
    if (&type == types.atom || &type == types.area) return BuiltinOwner::kAtom;
    if (&type == types.movable) return BuiltinOwner::kMovable;
    if (&type == types.mob) return BuiltinOwner::kMob;
    if (&type == types.image) return BuiltinOwner::kImage;
    if (&type == types.turf) return BuiltinOwner::kTurf;
    if (&type == types.client) return BuiltinOwner::kClient;
    if (&type == types.world) return BuiltinOwner::kWorld;
    if (&type == types.savefile) return BuiltinOwner::kSavefile;
    return std::nullopt;
}

std::optional<Value> BuiltinVarDefault(const SyntaxNode& type, Symbol name) {
    using enum Symbol;
    constexpr Symbol kEmptyTexts[] = {kDesc, kIconState, kSuffix, kMaptext, kRenderSource, kRenderTarget, kScreenLoc};
    constexpr Symbol kNulls[] = {kColor,
                                 kOverlays,
                                 kUnderlays,
                                 kMouseOverPointer,
                                 kMouseDragPointer,
                                 kMouseDropPointer,
                                 kMousePointerIcon,
                                 kEdgeLimit,
                                 kTransform,
                                 kParticles,
                                 kScript,
                                 kIcon};
    constexpr Symbol kZeros[] = {kOpacity,
                                 kInvisibility,
                                 kSeeInvisible,
                                 kSeeInfrared,
                                 kMouseDropZone,
                                 kPerspective,
                                 kSeeInDark,
                                 kInfraLuminosity,
                                 kSight,
                                 kX,
                                 kY,
                                 kZ,
                                 kPixelX,
                                 kPixelY,
                                 kPixelW,
                                 kPixelZ,
                                 kPixelStepSize,
                                 kGlideSize,
                                 kOverride,
                                 kStepX,
                                 kStepY,
                                 kBoundX,
                                 kBoundY,
                                 kMaptextWidth,
                                 kMaptextHeight,
                                 kMaptextX,
                                 kMaptextY,
                                 kBlendMode,
                                 kAppearanceFlags,
                                 kVisFlags,
                                 kControlFreak};
    if (std::ranges::count(kEmptyTexts, name) > 0) return kEmptyTextValue;
    if (std::ranges::count(kNulls, name) > 0) return kNullValue;
    if (std::ranges::count(kZeros, name) > 0) return MakeNumberValue(0);

    const RootTypes& types = Tree().types;
    switch (name) {
        case kMouseOpacity:
        case kAnimateMovement:
        case kAuthenticate: return MakeNumberValue(1);
        case kAlpha: return MakeNumberValue(kOpaque);
        case kPlane: return MakeNumberValue(kFloatPlane);
        case kDir: return MakeNumberValue(orvak::kSouth);
        case kGender: return Value{ValueTag::kString, FixedName::kNeuter};
        case kLuminosity: return ByType(type, {{types.area, 1}, {types.atom, 0}});
        case kDensity: return ByType(type, {{types.mob, 1}, {types.atom, 0}});
        case kTickLag: return ByType(type, {{types.world, 1}, {types.client, 0}});
        case kFps: return ByType(type, {{types.world, 10}, {types.client, 0}});
        case kLayer:
            return ByType(type,
                          {{types.area, 1}, {types.atom, 2}, {types.movable, 3}, {types.mob, 4}, {types.image, 5}});
        default: return std::nullopt;
    }
}

}  // namespace orvak::builder
