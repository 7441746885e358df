#include "builder/definitions/setting_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "builder/codegen/expressions/constant_evaluation.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/definitions/script_checks.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/size_text.h"

namespace orvak::builder {
namespace {

using enum fixed_names::FixedName;

constexpr float kUnbounded = std::numeric_limits<float>::infinity();
constexpr int kMaxViewRadius = 35;
constexpr uint32_t kMaxViewSide = 255;
constexpr uint32_t kMaxViewCells = (2 * kMaxViewRadius + 1) * (2 * kMaxViewRadius + 1);
constexpr uint32_t kMaxIconSide = 256;
constexpr uint32_t kSideMapVersion = 482;
constexpr uint32_t kSavefileVersionSettingVersion = 515;

// ---- What the checks are made of ----

bool Require(const Setting& setting, bool holds, const char* complaint) {
    if (!holds) BuilderError(&setting.source, "%s", complaint);
    return holds;
}

void RequireKind(const Setting& setting, bool holds, ValueKind kind) {
    if (!holds) BuilderBadValueError(&setting.source, kind);
}

bool IsBetween(Value value, float low, float high) {
    return value.IsNumber() && value.AsNumber() >= low && value.AsNumber() <= high;
}

bool IsWhole(Value value) {
    return value.IsNumber() && value.AsNumber() == std::trunc(value.AsNumber());
}

bool IsBuiltBy(Value value, std::initializer_list<Opcode> operations) {
    const std::optional<Construction> construction = Database().ConstructionOf(value);
    return construction && std::ranges::count(operations, construction->operation) > 0;
}

bool IsClient(const Setting& setting) {
    return &setting.type == Tree().types.client;
}

std::optional<TextSize> SizeOf(Value value) {
    return value.IsString() ? ParseViewSize(Database().strings.Text(value.datum)) : std::nullopt;
}

// ---- The checks ----

void Never(const Setting& setting) {
    BuilderError(&setting.target, "may not be set at compile-time");
}

void Switch(const Setting& setting) {
    Require(setting, IsBetween(setting.value, 0, 1) && IsWhole(setting.value), "expected 1 or 0");
}

void LoopChecks(const Setting& setting) {
    Switch(setting);
    if (!IsBetween(setting.value, 0, 0)) return;
    BuilderDiagnostic(&setting.source, Warning::kLoopChecks,
                      "Disabling loop_checks is dangerous and should only be used as a temporary debugging measure. "
                      "Without these checks an infinite loop in your code can cause the world to hang. Proceed with "
                      "caution.");
}

void TextOrNothing(const Setting& setting) {
    RequireKind(setting, setting.value.IsString() || ValueIsFalse(setting.value), ValueKind::kText);
}

void Key(const Setting& setting) {
    IsClient(setting) ? Never(setting) : TextOrNothing(setting);
}

void Hub(const Setting& setting) {
    Require(setting, setting.value.IsNumber() || setting.value.IsString(), "bad text");
}

void Icon(const Setting& setting) {
    constexpr RscType kIconTypes[] = {RscType::kIcon, RscType::kBmp, RscType::kPng,
                                      RscType::kJpeg, RscType::kGif, RscType::kIconOperations};
    if (!setting.value.Is(ValueTag::kResource))
        return RequireKind(setting, ValueIsFalse(setting.value), ValueKind::kFile);
    Require(setting, std::ranges::count(kIconTypes, ResourceType(setting.value.datum)) > 0,
            "not a supported icon file type");
}

void BlendMode(const Setting& setting) {
    constexpr float kModeCount = 6;
    Require(setting, IsBetween(setting.value, 0, kModeCount) && setting.value.AsNumber() < kModeCount, "out of bounds");
}

void View(const Setting& setting) {
    if (setting.value.IsString()) {
        const std::optional<TextSize> size = SizeOf(setting.value);
        Require(
            setting,
            size && std::max(size->width, size->height) <= kMaxViewSide && size->width * size->height <= kMaxViewCells,
            "invalid view dimensions");
    } else if (!IsBetween(setting.value, -1, kMaxViewRadius)) {
        BuilderError(&setting.source, "expected range is -1 to %d\n", kMaxViewRadius);
    }
}

void GenderText(const Setting& setting) {
    const StringId text = IdIfType(setting.value, ValueTag::kString);
    Require(setting, text >= kNeuter && text <= kPlural, "invalid gender");
    if (IsClient(setting)) Never(setting);
}

void NewList(const Setting& setting) {
    Require(setting, setting.value.Is(ValueTag::kConstantExpression), "expected newlist");
}

void ListOrNull(const Setting& setting) {
    Require(setting, setting.value.IsNull() || setting.value.Is(ValueTag::kConstantExpression), "expected list");
}

template <ValueTag kWanted, ValueKind kKind>
void TypeOrNothing(const Setting& setting) {
    if (IsClient(setting)) return Never(setting);
    RequireKind(setting, setting.value.Is(kWanted) || ValueIsFalse(setting.value), kKind);
}

void Script(const Setting& setting) {
    Require(setting, setting.value.IsString() || setting.value.Is(ValueTag::kResource), "invalid script");
    CheckScriptValue(setting.value, setting.source.position);
}

void PreloadRsc(const Setting& setting) {
    Require(setting, setting.value.IsString() || IsBetween(setting.value, 0, 2), "expected 0, 1, or 2");
}

void Number(const Setting& setting) {
    Require(setting, setting.value.IsNumber(), "bad number");
}

void ParentType(const Setting& setting) {
    Require(setting, Database().TypeIdOfValue(setting.value) != kNoId || setting.value.Is(ValueTag::kMobType),
            "invalid parent type");
}

void Cursor(const Setting& setting) {
    const Value value = setting.value;
    const bool isAtomType = value.tag >= ValueTag::kMobType && value.tag <= ValueTag::kAreaType;
    Require(setting,
            value.IsNull() || value.IsString() || isAtomType || value.Is(ValueTag::kResource) ||
                IsBetween(value, 0, kUnbounded),
            "bad cursor");
}

void NullNumberOrText(const Setting& setting) {
    Require(setting, setting.value.IsNull() || setting.value.IsNumber() || setting.value.IsString(),
            "Expected null, num, or text");
}

// Each of these reports at most once, since a node keeps quiet after its first error.

void Size(const Setting& setting) {
    Number(setting);
    Require(setting, IsBetween(setting.value, 0, kUnbounded), "bad size");
}

void PositiveSize(const Setting& setting) {
    Number(setting);
    Require(setting, ValueToFloat(setting.value) > 0, "bad size");
}

void Integer(const Setting& setting) {
    Number(setting);
    Require(setting, IsWhole(setting.value), "not an integer");
}

void Word(const Setting& setting) {
    Integer(setting);
    Require(setting, IsBetween(setting.value, 0, UINT16_MAX), "not an integer");
}

void PositiveWord(const Setting& setting) {
    PositiveSize(setting);
    Word(setting);
}

void IconSize(const Setting& setting) {
    const std::optional<TextSize> size = SizeOf(setting.value);
    if (size ? std::max(size->width, size->height) <= kMaxIconSide
             : IsBetween(setting.value, -kUnbounded, kMaxIconSide))
        return;
    BuilderError(&setting.source, "icon width or height cannot exceed %u\n", kMaxIconSide);
}

void MapFormatNumber(const Setting& setting) {
    const MapProjection projection = MapFormat{FloatToU16Clamped(ValueToFloat(setting.value))}.Projection();
    Require(setting, IsBetween(setting.value, 0, kUnbounded) && projection <= MapProjection::kSide,
            "expected TOPDOWN_MAP, ISOMETRIC_MAP, SIDE_MAP, or TILED_ICON_MAP");
    if (projection == MapProjection::kSide) Database().RequireVersions(kSideMapVersion, kSideMapVersion);
}

void Transform(const Setting& setting) {
    if (const auto arguments = MatrixArguments(setting.value)) {
        Require(setting, arguments->empty() || TransformFromValue(setting.value), "bad matrix");
    } else {
        Require(setting, setting.value.IsNull(), "expected matrix or null");
    }
}

void Color(const Setting& setting) {
    if (setting.value.Is(ValueTag::kConstantExpression)) {
        const auto elements = PlainListElements(setting.value);
        Require(setting, elements && elements->size() != 2 && IsColorMatrixLength(elements->size()),
                "bad color matrix");
    } else {
        Require(setting, setting.value.IsNull() || ColorFromValue(setting.value), "expected color, list, or null");
    }
}

void Filters(const Setting& setting) {
    const Value value = setting.value;
    Require(setting,
            value.IsNull() || PlainListElements(value) || IsBuiltBy(value, {Opcode::kFilter, Opcode::kAssocList}),
            "expected filter, list, or null");
}

void Particles(const Setting& setting) {
    Require(setting, setting.value.IsNull() || IsBuiltBy(setting.value, {Opcode::kNew, Opcode::kNewArglist}),
            "expected object or null");
}

// ---- Which var takes which ----

/// The unused places hold 0, the empty name.
using VarNames = std::array<StringId, 26>;

struct RangeRule {
    VarNames names;
    float low;
    float high;
    const char* complaint;
};

constexpr RangeRule kRangeRules[] = {
    {{kLuminosity, kSeeInDark, kInfraLuminosity}, 0, kUnbounded, "expected range is 0 and up"},
    {{kMaxx, kMaxy, kMaxz, kDir, kSight, kTickLag, kQxInterface}, 0, kUnbounded, "out of bounds"},
    {{kFps}, 0, 100, "out of bounds"},
    {{kAlpha}, 0, 255, "out of bounds"},
    {{kPerspective}, 0, 3, "expected 0-3"},
    {{kInvisibility, kSeeInvisible}, 0, 101, "expected range is 0 to 101"},
    {{kMouseOpacity, kMovementMode}, 0, 2, "expected 0, 1, or 2"},
    {{kControlFreak}, 0, 7, "expected 0-7"},
};

struct Rule {
    VarNames names;
    void (*check)(const Setting& setting);
};

// clang-format off
constexpr Rule kRules[] = {
    {{kType, kVerbs, kLoc, kX, kY, kZ, kEye, kAddress, kClient, kCpu, kLog, kTime, kTag, kOrvakVersion, kSystemType,
      kImages, kVirtualEye, kInternetAddress, kHost, kGameState, kComputerId, kReachable, kAppearance, kTickUsage,
      kVisLocs}, Never},
    {{kPublic, kVisibility, kOpacity, kDensity, kShowBanner, kSleepOffline, kMacroMode, kShowVerbPanel, kAuthenticate,
      kShowMap, kMouseDropZone, kSeeInfrared, kShowPopupMenus, kOverride}, Switch},
    {{kLoopChecks}, LoopChecks},
    {{kName, kDesc, kSuffix, kText, kIconState, kDomain, kPassword, kExecutor, kStatus, kCommandText, kCommandPrompt,
      kChannel, kScreenLoc, kDefaultVerbCategory, kEdgeLimit, kHubPassword, kMaptext, kRenderSource, kRenderTarget},
     TextOrNothing},
    {{kKey}, Key},
    {{kHub}, Hub},
    {{kIcon}, Icon},
    {{kBlendMode}, BlendMode},
    {{kLazyEye, kView}, View},
    {{kGender}, GenderText},
    {{kContents, kScreen}, NewList},
    {{kOverlays, kUnderlays, kVisContents}, ListOrNull},
    {{kMob}, TypeOrNothing<ValueTag::kMobType, ValueKind::kMobType>},
    {{kTurf}, TypeOrNothing<ValueTag::kTurfType, ValueKind::kTurfType>},
    {{kArea}, TypeOrNothing<ValueTag::kAreaType, ValueKind::kAreaType>},
    {{kScript}, Script},
    {{kPreloadRsc}, PreloadRsc},
    {{kVersion, kLayer, kCacheLifespan, kPixelX, kPixelY, kPixelZ, kPixelW, kStepX, kStepY}, Number},
    {{kParentType}, ParentType},
    {{kMouseOverPointer, kMouseDragPointer, kMouseDropPointer, kMousePointerIcon}, Cursor},
    {{kAnimateMovement, kBounds}, NullNumberOrText},
    {{kPixelStepSize, kGlideSize}, Size},
    {{kStepSize}, PositiveSize},
    {{kIconSize}, IconSize},
    {{kMapFormat}, MapFormatNumber},
    {{kBoundX, kBoundY, kMaptextX, kMaptextY, kPlane}, Integer},
    {{kBoundWidth, kBoundHeight, kMaptextWidth, kMaptextHeight}, PositiveWord},
    {{kAppearanceFlags, kVisFlags}, Word},
    {{kTransform}, Transform},
    {{kColor}, Color},
    {{kFilters}, Filters},
    {{kParticles}, Particles},
};
// clang-format on

template <typename Row>
const Row* FindRule(std::span<const Row> rows, StringId name) {
    const auto row = std::ranges::find_if(rows, [&](const Row& r) { return std::ranges::count(r.names, name) > 0; });
    return row == rows.end() ? nullptr : &*row;
}

}  // namespace

void CheckSetting(const Setting& setting) {
    if (const Rule* rule = FindRule<Rule>(kRules, setting.name)) {
        rule->check(setting);
    } else if (const RangeRule* range = FindRule<RangeRule>(kRangeRules, setting.name)) {
        Require(setting, IsBetween(setting.value, range->low, range->high), range->complaint);
    } else {
        BuilderBadValueError(&setting.target, ValueKind::kVarRef);
    }
}

bool ApplySavefileSetting(const SyntaxNode& statement) {
    const TypePath* var = statement.children.size() == 2 ? statement.children[0]->GetPathLiteral() : nullptr;
    if (!var || (!var->Is(Symbol::kOrvakVersion) && !var->Is(Symbol::kOrvakBuild))) return false;

    const std::optional<Value> value = EvaluateConstant(*statement.children[1]);
    if (!value) {
        BuilderError(&statement, "constant value required");
        return true;
    }
    WorldDatabase& database = Database();
    database.RequireServer(kSavefileVersionSettingVersion);
    const bool isVersion = var->Is(Symbol::kOrvakVersion);
    if (IsWhole(*value)) {
        (isVersion ? database.settings.savefileVersion : database.settings.savefileBuild) =
            static_cast<uint16_t>(FloatToInt32Clamped(value->AsNumber()));
    } else {
        BuilderError(statement.children[1], isVersion ? "bad version" : "bad build");
    }
    return true;
}

}  // namespace orvak::builder
