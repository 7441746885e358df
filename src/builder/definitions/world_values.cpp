/*
 * Carries the built-in vars of `/world` and `/client` into the database, one var per call. Each
 * entry point switches on the var's name; names with rules of their own have a case, and the rest
 * fall through to tables that map a name to a world flag or a text setting. Client vars can also
 * be handed to the caller's `HardVars`, some of them besides a flag and some instead of a setting.
 * A later call for the same field overwrites the earlier one, so the order of calls matters where
 * two vars share a field.
 */
#include "builder/definitions/world_values.h"

#include <algorithm>
#include <span>

#include "builder/database/compile_options.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "utils/numbers/conversions.h"
#include "world_format/records/hub_password.h"
#include "world_format/values/size_text.h"

namespace orvak::builder {
namespace {

using enum fixed_names::FixedName;

/// A var that is one flag of the world.
struct FlagSetting {
    StringId name;
    WorldFlag flag;
    // The truth of the value that sets the flag; the opposite truth clears it. With false here, as
    // for `kVisibility`, a value of 0 sets `kInvisible` and a value of 1 clears it.
    bool setWhen;
};

// Vars that state the opposite of their flag have false in the last column. A wrong column would
// turn the setting round without any error.
constexpr FlagSetting kWorldFlagSettings[] = {
    {kVisibility, WorldFlag::kInvisible, false},
    {kLoopChecks, WorldFlag::kNoLoopChecks, false},
    {kSleepOffline, WorldFlag::kSleepOffline, true},
};

constexpr FlagSetting kClientFlagSettings[] = {
    {kShowBanner, WorldFlag::kNoBanner, false},
    {kMacroMode, WorldFlag::kMacroMode, true},
    {kShowVerbPanel, WorldFlag::kNoVerbPanel, false},
    {kAuthenticate, WorldFlag::kNoAuthenticate, false},
    {kShowMap, WorldFlag::kNoMap, false},
    {kShowPopupMenus, WorldFlag::kNoPopupMenus, false},
};

/// A var that is one text of the world's settings.
struct TextSetting {
    StringId name;
    StringId WorldSettings::*field;
};

constexpr TextSetting kWorldTextSettings[] = {
    {kName, &WorldSettings::name},
    {kDomain, &WorldSettings::domain},
    {kStatus, &WorldSettings::status},
    {kChannel, &WorldSettings::channel},
};

constexpr TextSetting kClientTextSettings[] = {
    {kCommandText, &WorldSettings::commandText},
    {kCommandPrompt, &WorldSettings::commandPrompt},
};

// Client vars whose value goes into the hard vars just as it was given. Only names without a case
// in `ApplyClientValue` belong here, since a case keeps the list from being reached.
constexpr StringId kClientHardVars[] = {kTickLag, kView,   kMousePointerIcon, kScreen,   kDefaultVerbCategory,
                                        kPixelX,  kPixelY, kPixelZ,           kPixelW,   kPixelStepSize,
                                        kFps,     kColor,  kGlideSize,        kEdgeLimit};

// A name found in neither table changes nothing, which is how vars without an effect are ignored.
void ApplyTables(const Generation& compile, KeyedValue setting, std::span<const FlagSetting> flags,
                 std::span<const TextSetting> texts) {
    WorldDatabase& database = compile.database;
    if (const auto row = std::ranges::find(flags, setting.key, &FlagSetting::name); row != flags.end()) {
        database.flags.Set(row->flag, ValueIsTrue(setting.value) == row->setWhen);
    }
    if (const auto row = std::ranges::find(texts, setting.key, &TextSetting::name); row != texts.end()) {
        // The field is written whatever the value's type, so a value that is not text also
        // replaces an earlier text.
        database.settings.*row->field = IdIfType(setting.value, ValueTag::kString);
    }
}

/// The two sides that a text gives, or a number for both.
TextSize SidesOf(const Generation& compile, Value value) {
    // A text that cannot be parsed gives the default sides, which the callers must be able to
    // handle.
    if (value.IsString()) return ParseViewSize(compile.database.strings.Text(value.datum)).value_or(TextSize{});
    const uint32_t side = FloatToU16Clamped(ValueToFloat(value));
    return {side, side};
}

void SetTickLength(const Generation& compile, float number, float milliseconds) {
    // The test is on the var's own number, because an fps of 0 arrives here with a quotient that
    // is not finite. The added half rounds to the nearest millisecond: 60 fps gives 16.67, then
    // 17.17, and is stored as 17.
    compile.database.settings.tickMilliseconds =
        number == 0 ? WorldSettings{}.tickMilliseconds : FloatToInt32Clamped(milliseconds + 0.5f);
}

void SetView(const Generation& compile, Value value) {
    const TextSize sides = SidesOf(compile, value);
    compile.database.flags.Clear(WorldFlag::kDefaultView);
    // A text gives two sides, but a number is a radius, so the sides worked out above count only
    // for a text. Setting any view also ends the default one.
    compile.database.settings.view =
        value.IsString() ? ViewSize::FromSides(static_cast<int16_t>(sides.width), static_cast<int16_t>(sides.height))
                         : ViewSize::FromRadius(FloatToInt16Clamped(ValueToFloat(value)));
}

void SetIconSize(const Generation& compile, Value value) {
    const TextSize sides = SidesOf(compile, value);
    // Each side falls back to its default by itself. A value of 48 gives 48 by 48, while 0 or a
    // negative number, which clamps to 0, gives the default for both.
    compile.database.settings.iconWidth = sides.width > 0 ? sides.width : WorldSettings{}.iconWidth;
    compile.database.settings.iconHeight = sides.height > 0 ? sides.height : WorldSettings{}.iconHeight;
}

/// Nothing marks the password's own text as used, so only the digest reaches the world file.
void SetHubPassword(const Generation& compile, Value value) {
    // Any other type leaves the stored digest as it is.
    if (!value.IsString()) return;
    compile.database.settings.hubPassword = EnterText(
        compile.database, compile.report, HashHubPassword(compile.database.strings.Text(value.datum)), Keep::kAlways);
}

void SetPreloadRsc(const Generation& compile, Value value, HardVars& hardVars) {
    constexpr float kPreloadEverything = 2;
    // Only a text is kept in the hard vars, but both flags are written for every value. As
    // numbers, 0 sets the first flag, 1 clears both, and 2 or more sets the second.
    if (value.IsString()) hardVars.Set(kPreloadRsc, value);
    compile.database.flags.Set(WorldFlag::kNoPreloadRsc, ValueToFloat(value) == 0);
    compile.database.flags.Set(WorldFlag::kPreloadAllRsc, ValueToFloat(value) >= kPreloadEverything);
}

}  // namespace

void ApplyWorldValue(const Generation& compile, KeyedValue setting) {
    constexpr float kMillisecondsPerTenth = 100;
    constexpr float kMillisecondsPerSecond = 1000;
    WorldDatabase& database = compile.database;
    WorldSettings& settings = database.settings;
    const Value value = setting.value;
    const float number = ValueToFloat(value);
    switch (setting.key) {
            // clang-format off
        case kMaxx: database.mapSize.x = FloatToU16Clamped(number); break;
        case kMaxy: database.mapSize.y = FloatToU16Clamped(number); break;
        case kMaxz: database.mapSize.z = FloatToU16Clamped(number); break;
        // Shares its field with `kFps`, so the one applied last wins. The unit is a tenth of a
        // second: 0.5 gives 50 milliseconds, the same as 20 fps.
        case kTickLag: SetTickLength(compile, number, number * kMillisecondsPerTenth); break;
        case kFps: SetTickLength(compile, number, kMillisecondsPerSecond / number); break;
        case kMob: settings.mob = IdIfType(value, ValueTag::kMobType); break;
        case kTurf: settings.turf = IdIfType(value, ValueTag::kTurfType); break;
        case kArea: settings.area = IdIfType(value, ValueTag::kAreaType); break;
        case kView: SetView(compile, value); break;
        case kExecutor: database.executor = IdIfType(value, ValueTag::kString); break;
        // A text and a number go to separate fields, and setting one leaves the other as it was.
        case kHub: (value.IsString() ? settings.hub = value.datum : settings.hubNumber = FloatToInt32Clamped(number)); break;
        case kVersion: settings.version = FloatToInt32Clamped(number); break;
        case kCacheLifespan: settings.cacheLifespan = FloatToInt16Clamped(number); break;
        case kHubPassword: SetHubPassword(compile, value); break;
        case kIconSize: SetIconSize(compile, value); break;
        case kMovementMode: SetMovementMode(database.secondFlags, MovementMode{FloatToU8Clamped(number)}); break;
            // clang-format on
        case kMapFormat:
            settings.mapFormat = {FloatToU16Clamped(number)};
            // Giving a format, whatever its value, turns the advice about it off.
            compile.options.adviseMapFormat = false;
            break;
        default: ApplyTables(compile, setting, kWorldFlagSettings, kWorldTextSettings);
    }
}

void ApplyClientValue(const Generation& compile, KeyedValue setting, HardVars& hardVars) {
    WorldSettings& settings = compile.database.settings;
    const Value value = setting.value;
    const int32_t number = FloatToInt32Clamped(ValueToFloat(value));
    switch (setting.key) {
        case kDir: settings.clientDir = static_cast<uint8_t>(number); break;
        case kLazyEye:
            // A text goes to the hard vars alone and leaves the numeric setting unchanged.
            if (value.IsString()) return hardVars.Set(kLazyEye, value);
            settings.lazyEye = static_cast<uint8_t>(number);
            break;
        case kScript:
            settings.script = IdIfType(value, ValueTag::kString);
            // Files add up over several calls, whereas the text above is replaced by each.
            if (value.Is(ValueTag::kResource)) settings.scriptFiles.push_back(value.datum);
            break;
        case kPreloadRsc: SetPreloadRsc(compile, value, hardVars); break;
        case kPerspective:
            // Compared with 0 and not with 1, because the remainder of a negative odd number is
            // -1. The flag holds only whether the number is odd, so the whole number is kept in
            // the hard vars as well: 3 sets the flag and stores 3, 2 clears it and stores 2.
            compile.database.flags.Set(WorldFlag::kEyePerspective, number % 2 != 0);
            hardVars.Set(kPerspective, MakeNumberValue(static_cast<float>(number)));
            break;
        case kControlFreak: settings.controlFreak = static_cast<uint16_t>(number); break;
        default:
            // The client's `kView`, `kFps` and `kTickLag` end up here and so leave the world
            // settings of the same names alone.
            if (std::ranges::count(kClientHardVars, setting.key) > 0) hardVars.Set(setting.key, value);
            ApplyTables(compile, setting, kClientFlagSettings, kClientTextSettings);
    }
}

}  // namespace orvak::builder
