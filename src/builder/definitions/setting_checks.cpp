/*
 * Checks the value that a definition gives to a built-in var. CheckSetting looks the var's name up
 * in two tables: kRules pairs names with a check function, and kRangeRules pairs them with plain
 * numeric bounds. The checks are built from a few small tests and report through the setting's
 * nodes, on the source if the value is wrong and on the target if the var may not be set there.
 * They return nothing, so a bad value shows up only as a reported error. ApplySavefileSetting
 * stands apart and stores the savefile version or build in the world's settings.
 */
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
// The area of the square view with the largest radius: 2 * 35 + 1 = 71, and 71 * 71 = 5041 cells.
// A long, narrow view may have a wider side, such as 255 by 19, which is 4845 cells.
constexpr uint32_t kMaxViewCells = (2 * kMaxViewRadius + 1) * (2 * kMaxViewRadius + 1);
constexpr uint32_t kMaxIconSide = 256;
constexpr uint32_t kSideMapVersion = 482;
constexpr uint32_t kSavefileVersionSettingVersion = 515;

// ---- What the checks are made of ----

bool Require(const Generation& compile, const Setting& setting, bool holds, const char* complaint) {
    if (!holds) compile.report.Error(&setting.source, "%s", complaint);
    return holds;
}

void RequireKind(const Generation& compile, const Setting& setting, bool holds, ValueKind kind) {
    if (!holds) compile.report.BadValueError(&setting.source, kind);
}

// Both ends are included. A value that is not a number fails, so callers need no test of their own
// before this one.
bool IsBetween(Value value, float low, float high) {
    return value.IsNumber() && value.AsNumber() >= low && value.AsNumber() <= high;
}

bool IsWhole(Value value) {
    // The type is tested first, so AsNumber is reached for numbers only. 3 passes and 3.5 does
    // not.
    return value.IsNumber() && value.AsNumber() == std::trunc(value.AsNumber());
}

bool IsBuiltBy(const Generation& compile, Value value, std::initializer_list<Opcode> operations) {
    // A value that the database has no construction for matches none of the operations.
    const std::optional<Construction> construction = compile.database.ConstructionOf(value);
    return construction && std::ranges::count(operations, construction->operation) > 0;
}

bool IsClient(const Generation& compile, const Setting& setting) {
    // Compares nodes by address, so this holds for the client type itself and not for a type
    // derived from it.
    return &setting.type == compile.tree.types.client;
}

std::optional<TextSize> SizeOf(const Generation& compile, Value value) {
    // Empty both for a value that is not text and for a text that does not parse as a size.
    return value.IsString() ? ParseViewSize(compile.database.strings.Text(value.datum)) : std::nullopt;
}

// ---- The checks ----

void Never(const Generation& compile, const Setting& setting) {
    // Points at the var rather than the value, since no value would be accepted.
    compile.report.Error(&setting.target, "may not be set at compile-time");
}

void Switch(const Generation& compile, const Setting& setting) {
    // Both tests are needed: 0.5 lies in the range but is not whole.
    Require(compile, setting, IsBetween(setting.value, 0, 1) && IsWhole(setting.value), "expected 1 or 0");
}

void LoopChecks(const Generation& compile, const Setting& setting) {
    Switch(compile, setting);
    // True for the number 0 alone, so a value that Switch has just refused gets no warning on top.
    if (!IsBetween(setting.value, 0, 0)) return;
    compile.report.Diagnostic(
        &setting.source, Warning::kLoopChecks,
        "Disabling loop_checks is dangerous and should only be used as a temporary debugging measure. "
        "Without these checks an infinite loop in your code can cause the world to hang. Proceed with "
        "caution.");
}

void TextOrNothing(const Generation& compile, const Setting& setting) {
    RequireKind(compile, setting, setting.value.IsString() || ValueIsFalse(setting.value), ValueKind::kText);
}

void Key(const Generation& compile, const Setting& setting) {
    // The client's key may not be set at all, while elsewhere the same name takes a text or a
    // false value.
    IsClient(compile, setting) ? Never(compile, setting) : TextOrNothing(compile, setting);
}

void Hub(const Generation& compile, const Setting& setting) {
    Require(compile, setting, setting.value.IsNumber() || setting.value.IsString(), "bad text");
}

void Icon(const Generation& compile, const Setting& setting) {
    constexpr RscType kIconTypes[] = {RscType::kIcon, RscType::kBmp, RscType::kPng,
                                      RscType::kJpeg, RscType::kGif, RscType::kIconOperations};
    // Anything but a resource has to be false, meaning no icon. The type lookup below needs a
    // resource id, so it must come after this return.
    if (!setting.value.Is(ValueTag::kResource))
        return RequireKind(compile, setting, ValueIsFalse(setting.value), ValueKind::kFile);
    Require(compile, setting, std::ranges::count(kIconTypes, compile.resources.TypeOf(setting.value.datum)) > 0,
            "not a supported icon file type");
}

void BlendMode(const Generation& compile, const Setting& setting) {
    constexpr float kModeCount = 6;
    // IsBetween includes its upper end, so the second comparison is what refuses 6. It relies on
    // the first having established that the value is a number.
    Require(compile, setting, IsBetween(setting.value, 0, kModeCount) && setting.value.AsNumber() < kModeCount,
            "out of bounds");
}

void View(const Generation& compile, const Setting& setting) {
    if (setting.value.IsString()) {
        const std::optional<TextSize> size = SizeOf(compile, setting.value);
        // The sides are tested before the area, which keeps the product at 255 * 255 or less when
        // it is computed. 71 by 71 just fits, and 72 by 71 is 5112 cells and does not.
        Require(
            compile, setting,
            size && std::max(size->width, size->height) <= kMaxViewSide && size->width * size->height <= kMaxViewCells,
            "invalid view dimensions");
    } else if (!IsBetween(setting.value, -1, kMaxViewRadius)) {
        compile.report.Error(&setting.source, "expected range is -1 to %d\n", kMaxViewRadius);
    }
}

void GenderText(const Generation& compile, const Setting& setting) {
    const StringId text = IdIfType(setting.value, ValueTag::kString);
    // Compares string ids, not characters, so the gender names have to stay next to each other in
    // the fixed names, with kNeuter first and kPlural last.
    Require(compile, setting, text >= kNeuter && text <= kPlural, "invalid gender");
    if (IsClient(compile, setting)) Never(compile, setting);
}

void NewList(const Generation& compile, const Setting& setting) {
    // The tag decides alone; which operation the expression holds is not looked at. Null is
    // refused here but accepted by ListOrNull.
    Require(compile, setting, setting.value.Is(ValueTag::kConstantExpression), "expected newlist");
}

void ListOrNull(const Generation& compile, const Setting& setting) {
    Require(compile, setting, setting.value.IsNull() || setting.value.Is(ValueTag::kConstantExpression),
            "expected list");
}

template <ValueTag kWanted, ValueKind kKind>
void TypeOrNothing(const Generation& compile, const Setting& setting) {
    // The tag and the kind are template parameters so that each instance has the plain signature
    // that Rule::check points to.
    if (IsClient(compile, setting)) return Never(compile, setting);
    RequireKind(compile, setting, setting.value.Is(kWanted) || ValueIsFalse(setting.value), kKind);
}

void Script(const Generation& compile, const Setting& setting) {
    Require(compile, setting, setting.value.IsString() || setting.value.Is(ValueTag::kResource), "invalid script");
    // Called even after a complaint, which is harmless because CheckScriptValue passes over values
    // that are neither text nor resource. The position lets faults inside the script be reported
    // at their own lines.
    CheckScriptValue(compile, setting.value, setting.source.position);
}

void PreloadRsc(const Generation& compile, const Setting& setting) {
    Require(compile, setting, setting.value.IsString() || IsBetween(setting.value, 0, 2), "expected 0, 1, or 2");
}

void Number(const Generation& compile, const Setting& setting) {
    Require(compile, setting, setting.value.IsNumber(), "bad number");
}

void ParentType(const Generation& compile, const Setting& setting) {
    Require(compile, setting,
            compile.database.TypeIdOfValue(setting.value) != kNoId || setting.value.Is(ValueTag::kMobType),
            "invalid parent type");
}

void Cursor(const Generation& compile, const Setting& setting) {
    const Value value = setting.value;
    // Relies on the order of ValueTag: whatever is declared from kMobType to kAreaType counts as
    // an atom type here.
    const bool isAtomType = value.tag >= ValueTag::kMobType && value.tag <= ValueTag::kAreaType;
    Require(compile, setting,
            value.IsNull() || value.IsString() || isAtomType || value.Is(ValueTag::kResource) ||
                IsBetween(value, 0, kUnbounded),
            "bad cursor");
}

void NullNumberOrText(const Generation& compile, const Setting& setting) {
    Require(compile, setting, setting.value.IsNull() || setting.value.IsNumber() || setting.value.IsString(),
            "Expected null, num, or text");
}

// Each of these reports at most once, since a node keeps quiet after its first error.

void Size(const Generation& compile, const Setting& setting) {
    // Comes first so that a text is called a bad number, and only a negative number a bad size.
    Number(compile, setting);
    Require(compile, setting, IsBetween(setting.value, 0, kUnbounded), "bad size");
}

void PositiveSize(const Generation& compile, const Setting& setting) {
    Number(compile, setting);
    // Stricter than Size, which lets 0 through.
    Require(compile, setting, ValueToFloat(setting.value) > 0, "bad size");
}

void Integer(const Generation& compile, const Setting& setting) {
    Number(compile, setting);
    Require(compile, setting, IsWhole(setting.value), "not an integer");
}

void Word(const Generation& compile, const Setting& setting) {
    Integer(compile, setting);
    // The largest value is 65535. A larger whole number passes Integer and is stopped here with
    // the same message.
    Require(compile, setting, IsBetween(setting.value, 0, UINT16_MAX), "not an integer");
}

void PositiveWord(const Generation& compile, const Setting& setting) {
    // The order picks the message: a text is a bad number, 0 is a bad size, and 1.5 or 70000 is
    // not an integer.
    PositiveSize(compile, setting);
    Word(compile, setting);
}

void IconSize(const Generation& compile, const Setting& setting) {
    const std::optional<TextSize> size = SizeOf(compile, setting.value);
    // A size in text is judged by its longer side, so 32 by 256 passes and 32 by 257 does not. A
    // number has no lower limit here, and a text that does not parse falls through to the error.
    if (size ? std::max(size->width, size->height) <= kMaxIconSide
             : IsBetween(setting.value, -kUnbounded, kMaxIconSide))
        return;
    compile.report.Error(&setting.source, "icon width or height cannot exceed %u\n", kMaxIconSide);
}

void MapFormatNumber(const Generation& compile, const Setting& setting) {
    const MapProjection projection = MapFormat{FloatToU16Clamped(ValueToFloat(setting.value))}.Projection();
    // The projection comes from a clamped copy of the number, so the sign has to be tested on the
    // value itself. The comparison with kSide relies on the order of MapProjection.
    Require(compile, setting, IsBetween(setting.value, 0, kUnbounded) && projection <= MapProjection::kSide,
            "expected TOPDOWN_MAP, ISOMETRIC_MAP, SIDE_MAP, or TILED_ICON_MAP");
    // A side map raises the versions that the world requires, so this check changes the database
    // as well as reporting.
    if (projection == MapProjection::kSide) compile.database.RequireVersions(kSideMapVersion, kSideMapVersion);
}

void Transform(const Generation& compile, const Setting& setting) {
    if (const auto arguments = MatrixArguments(compile.database, setting.value)) {
        // A matrix built without arguments is accepted as it is; with arguments, they have to
        // yield a transform.
        Require(compile, setting, arguments->empty() || TransformFromValue(compile.database, setting.value),
                "bad matrix");
    } else {
        Require(compile, setting, setting.value.IsNull(), "expected matrix or null");
    }
}

void Color(const Generation& compile, const Setting& setting) {
    if (setting.value.Is(ValueTag::kConstantExpression)) {
        const auto elements = PlainListElements(compile.database, setting.value);
        // An expression that is not a plain list has no elements and is refused. A list of two is
        // refused whatever IsColorMatrixLength makes of that length.
        Require(compile, setting, elements && elements->size() != 2 && IsColorMatrixLength(elements->size()),
                "bad color matrix");
    } else {
        Require(compile, setting, setting.value.IsNull() || ColorFromValue(compile.database, setting.value),
                "expected color, list, or null");
    }
}

void Filters(const Generation& compile, const Setting& setting) {
    const Value value = setting.value;
    Require(compile, setting,
            value.IsNull() || PlainListElements(compile.database, value) ||
                IsBuiltBy(compile, value, {Opcode::kFilter, Opcode::kAssocList}),
            "expected filter, list, or null");
}

void Particles(const Generation& compile, const Setting& setting) {
    // Looks at how the value is built, with either form of new, and not at the type of the object.
    Require(compile, setting,
            setting.value.IsNull() || IsBuiltBy(compile, setting.value, {Opcode::kNew, Opcode::kNewArglist}),
            "expected object or null");
}

// ---- Which var takes which ----

/// The unused places hold 0, the empty name.
using VarNames = std::array<StringId, 26>;

// Both bounds are included, and fractions between them pass. The names field is called the same as
// in Rule because FindRule searches both tables through it.
struct RangeRule {
    VarNames names;
    float low;
    float high;
    const char* complaint;
};

// These vars need a number: null fails IsBetween too. For kAlpha, 255 passes and 256 is out of
// bounds.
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

// The first row that holds a name wins, so a name should stand in one row only. A row has room for
// 26 names, and one more would not compile.
struct Rule {
    VarNames names;
    void (*check)(const Generation& compile, const Setting& setting);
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
    // The zeros that fill a row are searched as well, so the lookup counts on a setting that has a
    // real name. The result points into the static table and needs no owner.
    const auto row = std::ranges::find_if(rows, [&](const Row& r) { return std::ranges::count(r.names, name) > 0; });
    return row == rows.end() ? nullptr : &*row;
}

}  // namespace

void CheckSetting(const Generation& compile, const Setting& setting) {
    // The row type is spelled out because it cannot be deduced from an array that has to become a
    // span. This table is asked first, so it would prevail over a range for the same name.
    if (const Rule* rule = FindRule<Rule>(kRules, setting.name)) {
        rule->check(compile, setting);
    } else if (const RangeRule* range = FindRule<RangeRule>(kRangeRules, setting.name)) {
        Require(compile, setting, IsBetween(setting.value, range->low, range->high), range->complaint);
    } else {
        // A var in neither table is not one that can be set this way, so the target is reported
        // and the value is not examined.
        compile.report.BadValueError(&setting.target, ValueKind::kVarRef);
    }
}

bool ApplySavefileSetting(const Generation& compile, const SyntaxNode& statement) {
    // False tells the caller that the statement is something else, which is why the shape and the
    // name are tested before anything is reported. True means that it was dealt with here, even if
    // that ended in an error.
    const TypePath* var = statement.children.size() == 2 ? statement.children[0]->GetPathLiteral() : nullptr;
    if (!var || (!var->Is(Symbol::kOrvakVersion) && !var->Is(Symbol::kOrvakBuild))) return false;

    const std::optional<Value> value = EvaluateConstant(compile, *statement.children[1]);
    if (!value) {
        compile.report.Error(&statement, "constant value required");
        return true;
    }
    WorldDatabase& database = compile.database;
    // Required as soon as the value is a constant, before it is known to be a whole number.
    database.RequireServer(kSavefileVersionSettingVersion);
    const bool isVersion = var->Is(Symbol::kOrvakVersion);
    if (IsWhole(*value)) {
        (isVersion ? database.settings.savefileVersion : database.settings.savefileBuild) =
            static_cast<uint16_t>(FloatToInt32Clamped(value->AsNumber()));
    } else {
        // Points at the right-hand operand, whereas a value that is not constant is reported on
        // the whole statement. The stored setting stays as it was.
        compile.report.Error(statement.children[1], isVersion ? "bad version" : "bad build");
    }
    return true;
}

}  // namespace orvak::builder
