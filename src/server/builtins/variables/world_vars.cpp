/*
 * Gives the one world its built-in vars, as a table whose rows bind a getter, and often a setter,
 * at compile time. Getters return a number or a value, and Read turns either into the result a row
 * needs. Setters convert and clamp what the script wrote, store it in the world's settings, its
 * header or the hosting state, and tell the viewers or the host where those must know. Changing
 * the tick length also rescales the tick count, so those two belong together.
 */
#include <algorithm>
#include <chrono>

#include "platform/clocks.h"
#include "platform/processes/process.h"
#include "server/builtins/lists/parameter_lists.h"
#include "server/builtins/variables/var_table.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_clock.h"
#include "server/model/tables/lists.h"
#include "server/model/world/turfs.h"
#include "utils/bytes/digests.h"
#include "utils/library_version.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/format.h"
#include "world_format/records/hub_password.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;
using Deciseconds = std::chrono::duration<int64_t, std::deci>;

/// `realtime` counts from the year 2000.
constexpr auto kRealtimeEpoch = 946'684'800s;
// One decisecond, which is 10 frames per second.
constexpr uint32_t kDefaultTickMilliseconds = 100;
constexpr float kMillisecondsPerSecond = 1000;
/// A float counts exactly up to here.
constexpr uint32_t kExactNumberLimit = 1 << 24;

// Holds the list behind params as an extension of the world. VisitValues shows the value to walks
// over the world's values, which would otherwise miss a reference held here.
struct WorldParams : WorldExtension {
    void VisitValues(ValueVisitor& visitor) override { visitor(value.Slot()); }

    // Filled when the extension is made, from the parameters the host was given, or with an empty
    // list. Later changes to the hosting text do not reach it.
    OwnedValue value = hosting.worldParams.empty() ? NewList() : ParamsToList(hosting.worldParams);
};

// The shapes of row. The world is one, so its functions need no object.

template <auto kGet>
OwnedValue Read(Value, StringId) {
    // Decided by the getter's return type: numbers and bools become a number, so a flag reads as 0
    // or 1, while a value is wrapped as it is.
    if constexpr (std::is_arithmetic_v<decltype(kGet())>) {
        return NumberResult(kGet());
    } else {
        return OwnedValue(kGet());
    }
}

template <auto kGet>
constexpr BuiltinVar ReadOnly(StringId name, uint32_t sinceVersion = 0) {
    return {name, Receiver::kWorld, Read<kGet>, RefuseWrite, sinceVersion};
}

/// To a write, it is a name that the world does not know.
template <auto kGet>
constexpr BuiltinVar Unwritten(StringId name, uint32_t sinceVersion = 0) {
    return {name, Receiver::kWorld, Read<kGet>, nullptr, sinceVersion};
}

// The captureless lambda converts to the plain function pointer that a row holds; kSet is a
// template argument and needs no capture.
template <auto kGet, auto kSet>
constexpr BuiltinVar Writable(StringId name) {
    return {name, Receiver::kWorld, Read<kGet>, [](Value, StringId, Value value) { kSet(value); }};
}

// What the hub lists.

void SetListedText(StringId& field, Value value) {
    const StringId text = IdIfType(value, ValueTag::kString);
    // An unchanged text causes no notice to the viewers.
    if (text == field) return;
    AssignStringId(field, text);
    // Compares addresses to tell the name from the other texts, so callers must pass the settings
    // field itself and not a copy.
    world.viewers->WorldStatusChanged(&field == &world.settings.name);
}

template <StringId WorldSettings::*kField>
constexpr BuiltinVar ListedText(StringId name) {
    return Writable<[] { return MakeStringValue(world.settings.*kField); },
                    [](Value value) { SetListedText(world.settings.*kField, value); }>(name);
}

// Reads as the MD5 of the stored text. What SetHubPassword stores is already a hash, so a script
// does not read back what it wrote.
Value GetHubPassword() {
    return InternStringValue(md5(StringText(world.settings.hubPassword)));
}

// Hashes before comparing, so writing the same password again counts as no change.
void SetHubPassword(Value value) {
    SetListedText(world.settings.hubPassword,
                  InternStringValue(HashHubPassword(StringText(IdIfType(value, ValueTag::kString)))));
}

void SetVersion(Value value) {
    const int32_t version = FloatToInt32Clamped(ValueToFloat(value));
    // The exchange stores the new version and returns the old one, so the viewers are told only of
    // a real change.
    if (std::exchange(world.settings.version, version) != version) world.viewers->WorldStatusChanged(false);
}

bool HasFlag(WorldFlag flag) {
    return world.header.flags.Has(flag);
}

void SetVisible(Value value) {
    // The flag has the opposite sense of the var. For a visible world the flag is clear, and
    // writing 1 gives false on both sides, so nothing is done and the host gets no report.
    if (HasFlag(WorldFlag::kInvisible) == ValueIsFalse(value)) return;
    world.header.flags.Set(WorldFlag::kInvisible, ValueIsFalse(value));
    HostReportPort();
}

void SetGameState(Value value) {
    // Only whether the number is odd counts: 1 and 3 set the flag, 0 and 2 clear it. The test is
    // against 0 and not 1, because -1 % 2 is -1.
    SetWorldHostFlag(FloatToInt16Clamped(ValueToFloat(value)) % 2 != 0, true);
}

// Addresses.

Value TextOrNull(std::string_view text) {
    return text.empty() ? kNullValue : InternStringValue(text);
}

Value GetAddress() {
    return TextOrNull(WorldAddress());
}

void SetAddress(Value value) {
    hosting.address = StringText(IdIfType(value, ValueTag::kString));
}

Value GetUrl() {
    // Under CGI the script's name stands for the address, whether or not a port is open.
    if (hosting.cgi) return InternStringValue(platform::GetVariable("SCRIPT_NAME").value_or(""));
    // An address needs both a port and a known host; without either the var is null.
    if (hosting.port == 0 || hosting.internetAddress.empty()) return kNullValue;
    return InternStringValue(StrFormat("orvak://%s:%u", hosting.internetAddress.c_str(), hosting.port));
}

// Time.

void SetTickLength(float milliseconds) {
    // Must be read before the setting changes, as the ratio below needs the old length.
    const auto before = static_cast<float>(world.settings.tickMilliseconds);
    SetTickMilliseconds(FloatToU32Clamped(milliseconds));
    // Keeps the elapsed time the same: 600 ticks of 100 ms become 1200 ticks of 50 ms, both 60
    // seconds. The divisor is the stored setting and not the argument, because what was stored is
    // a whole number.
    world.ticks = FloatToU32Clamped(static_cast<float>(world.ticks) * before /
                                    static_cast<float>(world.settings.tickMilliseconds));
    // Comes after the new length is stored, so the timer and then the viewers go by it.
    UpdateTickTimer();
    world.viewers->TickLengthChanged();
}

// The lag is in deciseconds, so 0.5 asks for ticks of 50 ms, and 0 restores the default.
void SetTickLag(Value value) {
    const float lag = ValueToFloat(value);
    SetTickLength(lag == 0 ? kDefaultTickMilliseconds : lag * kMillisecondsPerDecisecond);
}

int16_t GetFps() {
    // Adding a half before the cut rounds to the nearest whole number: a lag of 0.6 gives 16.67,
    // which reads as 17.
    return static_cast<int16_t>(10 / world.tickLag + 0.5f);
}

void SetFps(Value value) {
    const float fps = ValueToFloat(value);
    // 40 frames per second make ticks of 25 ms. Zero is caught first, as it would divide by zero.
    SetTickLength(fps == 0 ? kDefaultTickMilliseconds : kMillisecondsPerSecond / fps);
}

void SetTime(Value value) {
    world.ticks = FloatToU32Clamped(ValueToFloat(value) / world.tickLag);
}

int64_t GetRealtime() {
    // Cut to whole seconds before the change of unit, so the result moves in steps of 10.
    return Deciseconds(std::chrono::floor<std::chrono::seconds>(platform::WallNow()) - kRealtimeEpoch).count();
}

int64_t GetTimeOfDay() {
    // Counts from midnight UTC in tenths of a second, from 0 to 863999, and unlike realtime it
    // keeps the tenths.
    return std::chrono::floor<Deciseconds>(platform::WallNow() % 24h).count();
}

float GetTimezone() {
    // Fractions are kept: an offset of 5 hours 30 minutes reads as 5.5.
    return std::chrono::duration<float, std::chrono::hours::period>(platform::StandardZoneOffset()).count();
}

// The map.

TurfPoint MapSides() {
    return {world.map.extent.MaxX(), world.map.extent.MaxY(), world.map.extent.MaxZ()};
}

/// A side below 0 becomes 0, an empty map with every object off it, where reading it as an unsigned size would ask
/// for a map 65535 tiles long.
template <int TurfPoint::*kAxis>
void SetMapSide(Value value) {
    // A resize takes the three sides together, so the current ones are read first and only the
    // chosen one is replaced.
    TurfPoint sides = MapSides();
    sides.*kAxis = std::max<int>(FloatToInt16Clamped(ValueToFloat(value)), 0);
    ResizeMap(sides.x, sides.y, sides.z);
}

/// Only the size is kept, never the text that set it, as the world file keeps it too: so "7x7" reads back as the
/// radius 3, which names the same view.
Value GetView() {
    const ViewSize view = world.settings.view;
    // A square with an odd side has a tile in the middle and is named by its radius, so 15x15
    // reads as 7. 15x11 and 8x8 have no radius and read as text. A negative radius is returned as
    // a number, whatever the sides are.
    const bool isRadius = view.radius < 0 || (view.width == view.height && (view.width % 2 == 1 || view.width == 0));
    return isRadius ? MakeNumberValue(view.radius) : InternStringValue(StrFormat("%dx%d", view.width, view.height));
}

Value GetIconSize() {
    const unsigned width = world.settings.iconWidth;
    const unsigned height = world.settings.iconHeight;
    // Square icons read as one number, such as 32, and others as text, such as "32x48".
    return width == height ? MakeNumberValue(static_cast<float>(width))
                           : InternStringValue(StrFormat("%ux%u", width, height));
}

// The server.

void SetLog(Value value) {
    // Values other than null, a text or a file are ignored without an error. For both a text and a
    // file, the id is that of the string with the name.
    if (!value.IsNull() && !value.IsString() && !value.Is(ValueTag::kFile)) return;
    const std::string_view name = value.IsNull() ? "" : StringText(value.datum);
    // Without a name there is no file to check, so the empty path goes straight to
    // SetServerLogFile. A refused path leaves the current log as it is.
    const auto path = name.empty() ? std::optional<std::string>("") : CheckFileAccess(name, FileUse::kReadAndWrite);
    if (path && !SetServerLogFile(*path)) ServerLogPrintf("ORVAK Error: failed to open '%s'\n", path->c_str());
}

Value GetProcess() {
    const uint32_t id = HostProcessId();
    // From 16777216 on, a float can no longer hold each whole number; 16777217 would read as
    // 16777216. Such ids are given as text.
    return id < kExactNumberLimit ? MakeNumberValue(static_cast<float>(id)) : InternStringValue(std::to_string(id));
}

// Returns the holder itself, so that assigning to it replaces the list.
OwnedValue& Params() {
    return world.extensions.Get<WorldParams>().value;
}

// A getter's return type decides how its row reads, so changing a settings field from a number to
// a value changes what scripts see. The log var reads as the same file value whatever was set,
// since SetLog hands the path on and keeps no copy here.
constexpr BuiltinVar kVars[] = {
    ListedText<&WorldSettings::name>(FixedName::kName),
    ListedText<&WorldSettings::key>(FixedName::kKey),
    ListedText<&WorldSettings::status>(FixedName::kStatus),
    ListedText<&WorldSettings::hub>(FixedName::kHub),
    ListedText<&WorldSettings::channel>(FixedName::kChannel),
    ReadOnly<[] { return MakeStringValue(world.settings.domain); }>(FixedName::kDomain),
    Writable<GetHubPassword, SetHubPassword>(FixedName::kHubPassword),
    Writable<[] { return world.settings.version; }, SetVersion>(FixedName::kVersion),
    Writable<[] { return !HasFlag(WorldFlag::kInvisible); }, SetVisible>(FixedName::kVisibility),
    Writable<[] { return hosting.gameState; }, SetGameState>(FixedName::kGameState),

    Writable<GetAddress, SetAddress>(FixedName::kAddress),
    ReadOnly<[] { return TextOrNull(hosting.internetAddress); }>(FixedName::kInternetAddress),
    Unwritten<GetUrl>(FixedName::kUrl),
    ReadOnly<[] { return hosting.port; }>(FixedName::kPort),
    ReadOnly<[] { return hosting.port != 0 && hosting.reachable; }>(FixedName::kReachable),
    ReadOnly<[] { return InternStringValue(hosting.hostKeyName); }>(FixedName::kHost),

    Writable<[] { return world.tickLag; }, SetTickLag>(FixedName::kTickLag),
    Writable<GetFps, SetFps>(FixedName::kFps),
    Writable<[] { return world.time; }, SetTime>(FixedName::kTime),
    ReadOnly<GetRealtime>(FixedName::kRealtime),
    ReadOnly<GetTimeOfDay>(FixedName::kTimeofday),
    ReadOnly<GetTimezone>(FixedName::kTimezone, 514),
    ReadOnly<WorldCpuPercent>(FixedName::kCpu),
    Unwritten<MapCpuPercent>(FixedName::kMapCpu, 514),
    Unwritten<TickUsagePercent>(FixedName::kTickUsage, 510),
    ReadOnly<[] { return !HasFlag(WorldFlag::kNoLoopChecks); }>(FixedName::kLoopChecks),
    Writable<[] { return HasFlag(WorldFlag::kSleepOffline); },
             [](Value value) { world.header.flags.Set(WorldFlag::kSleepOffline, ValueIsTrue(value)); }>(
        FixedName::kSleepOffline),

    Writable<[] { return MapSides().x; }, SetMapSide<&TurfPoint::x>>(FixedName::kMaxx),
    Writable<[] { return MapSides().y; }, SetMapSide<&TurfPoint::y>>(FixedName::kMaxy),
    Writable<[] { return MapSides().z; }, SetMapSide<&TurfPoint::z>>(FixedName::kMaxz),
    Unwritten<GetView>(FixedName::kView),
    ReadOnly<GetIconSize>(FixedName::kIconSize),
    ReadOnly<[] { return world.settings.mapFormat.bits; }>(FixedName::kMapFormat),
    // Set when the world is compiled; the compiler takes a read of it, and so does the world, which only reads it.
    ReadOnly<[] { return world.settings.cacheLifespan; }>(FixedName::kCacheLifespan),
    ReadOnly<[] { return ToUnderlying(GetMovementMode(world.header.secondFlags)); }>(FixedName::kMovementMode, 514),
    Writable<[] { return MakeRefValue(world.settings.mob, ValueTag::kMobType); },
             [](Value value) { world.settings.mob = IdIfType(value, ValueTag::kMobType); }>(FixedName::kMob),
    ReadOnly<[] { return MakeRefValue(world.settings.turf, ValueTag::kTurfType); }>(FixedName::kTurf),
    ReadOnly<[] { return MakeRefValue(world.settings.area, ValueTag::kAreaType); }>(FixedName::kArea),
    ReadOnly<[] { return Value{ValueTag::kWorldContents}; }>(FixedName::kContents),
    Unwritten<[] { return Value{ValueTag::kWorldVars}; }>(FixedName::kVars),

    Writable<[] { return MakeRawValue(FixedName::kEmpty, ValueTag::kFile); }, SetLog>(FixedName::kLog),
    Writable<[] { return Params().Get(); }, [](Value value) { Params() = OwnedValue(value); }>(FixedName::kParams),
    {FixedName::kExecutor, Receiver::kWorld, RefuseRead, RefuseWrite},
    ReadOnly<[] { return kOrvakVersion; }>(FixedName::kOrvakVersion),
    ReadOnly<[] { return kOrvakBuild; }>(FixedName::kOrvakBuild),
    ReadOnly<[] { return MakeStringValue(FixedName::kUnix); }>(FixedName::kSystemType),
    Unwritten<GetProcess>(FixedName::kProcess, 515),
};

}  // namespace

VarRows WorldVars() {
    return kVars;
}

}  // namespace orvak::server
