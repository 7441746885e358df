// The built-in vars of a client.

#include <algorithm>
#include <functional>

#include "net/protocol/to_client.h"
#include "platform/clocks.h"
#include "platform/processes/process.h"
#include "server/builtins/variables/value_types.h"
#include "server/builtins/variables/var_table.h"
#include "server/model/appearances/appearance_vars.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/lists.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/mob_binding.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/client_settings.h"
#include "server/players/sight/view_queries.h"
#include "server/players/view/client_view.h"
#include "server/players/view/stat_panels.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

// Keeps the low three bits, so 9 is stored as 1.
constexpr uint8_t kPerspectiveBits = 0x7;
// A tick lag of 1 is 100 milliseconds, so 0.5 is 50.
constexpr float kMillisecondsPerTickLag = 100;
constexpr float kMillisecondsPerSecond = 1000;
constexpr std::string_view kOwnMachineAddress = "127.0.0.1";

// What a getter gives becomes a value by its type.

OwnedValue AsResult(OwnedValue value) {
    return value;
}

OwnedValue AsResult(Value value) {
    return OwnedValue(value);
}

// Empty text becomes an empty value and not an empty string, which is how a missing address or
// computer id reads.
OwnedValue AsResult(std::string_view text) {
    return text.empty() ? OwnedValue() : TextResult(text);
}

// Booleans count as arithmetic types too, so the switches read as 1 or 0.
template <typename Number>
requires std::is_arithmetic_v<Number> OwnedValue AsResult(Number number) {
    return NumberResult(number);
}

/// `kGet` is a field of the client or a function of it, and `kSet` a function of it and the new value.
template <auto kGet, auto kSet = nullptr>
constexpr BuiltinVar Var(StringId name, uint32_t sinceVersion = 0) {
    // The lambdas capture nothing, as kGet and kSet are template arguments, and so they turn into
    // the plain function pointers that a row holds. std::invoke takes a member pointer and a
    // function alike. The client is used without a null check, since ReadBuiltinVar and
    // WriteBuiltinVar have looked up its record before they call a row.
    BuiltinVar var{name, Receiver::kClient,
                   [](Value client, StringId) { return AsResult(std::invoke(kGet, *GetClientOfValue(client))); },
                   RefuseWrite, sinceVersion};
    // Without a setter the row keeps RefuseWrite. The test is made at compile time because a call
    // through a null kSet would not compile.
    if constexpr (!std::is_null_pointer_v<decltype(kSet)>) {
        var.write = [](Value client, StringId, Value value) { kSet(*GetClientOfValue(client), value); };
    }
    return var;
}

// Lets a row name a field of the nested view, which a member pointer of the client cannot reach.
template <auto kField>
const auto& OfView(const ServerClient& client) {
    return client.view.*kField;
}

// Anything but a string turns into null and is not refused, so writing a number to such a var
// clears it.
OwnedValue TextOrNull(Value value) {
    return OwnedValue(value.IsString() ? value : kNullValue);
}

// Who the player is.

std::string GetAddress(const ServerClient& client) {
    // The recorded address comes first. Under CGI the web server passes the player's address in
    // the environment. An empty result reads as an empty value.
    if (!client.address.empty()) return client.address;
    if (hosting.cgi) return platform::GetVariable("REMOTE_ADDR").value_or("");
    // The player of a client that runs the world itself plays on the host's machine, over a link that no network
    // carries: the world sees the address that the host's own programs come from, as it would under a server.
    return IsWithinProcess(client) ? std::string(kOwnMachineAddress) : std::string();
}

// Given as text, which keeps digits that a float would round off above 16777216.
std::string GetComputerId(const ServerClient& client) {
    return client.computerId ? std::to_string(*client.computerId) : "";
}

float GetTimezone(const ServerClient& client) {
    using Hours = std::chrono::duration<float, std::chrono::hours::period>;
    // A client with no zone on record gets the server's. Hours are counted as a float, so an
    // offset of five and a half hours gives 5.5 and is not cut to 5.
    return client.timezone.value_or(Hours(platform::StandardZoneOffset()).count());
}

float GetInactivity(const ServerClient& client) {
    // Counts the ticks since the client was last active, on top of idleBase, and scales them by
    // the world's tick lag: with a base of 0, 100 ticks at a lag of 0.5 give 50.
    return static_cast<float>(client.idleBase + world.ticks - client.lastActiveTick) * world.tickLag;
}

Value GetKey(const ServerClient& client) {
    return MakeStringValue(client.key);
}

// Serves both key and ckey. Null is let through along with text, while any other value is ignored
// without an error.
void SetKey(ServerClient& client, Value key) {
    if (key.IsString() || key.IsNull()) ChangeClientKey(client, IdIfType(key, ValueTag::kString));
}

// The check of usr comes last because it may throw, and by then the client already has its new
// mob.
void SetMob(ServerClient& client, Value mob) {
    GiveClientMob(client, IdIfType(mob, ValueTag::kMob));
    StopProcIfUsrIsGone();
}

// The view.

void SetView(ServerClient& client, Value setting) {
    // A setting that gives no size leaves the view as it was, without an error. The script's own
    // value is passed along with the parsed size because the var reads back the setting and not
    // the numbers.
    if (const std::optional<ViewSize> size = ViewSizeFromValue(setting)) {
        SetClientViewSize(client, size->width, size->height, setting);
    }
}

void SetPerspective(ServerClient& client, Value value) {
    const uint8_t perspective = FloatToU8Clamped(ValueToFloat(value)) & kPerspectiveBits;
    // The exchange stores the new value and yields the old one, so the settings are sent only when
    // the value has changed. Several setters below work the same way.
    if (std::exchange(client.view.perspective, perspective) != perspective) SendClientSettings(client);
}

void SetEdgeLimit(ServerClient& client, Value text) {
    SetClientEdgeLimit(client, IdIfType(text, ValueTag::kString));
}

// Clamped to a byte and announced with a message of its own, not with the whole set of settings.
void SetDir(ServerClient& client, Value value) {
    const uint8_t dir = FloatToU8Clamped(ValueToFloat(value));
    if (std::exchange(client.dir, dir) != dir) SendToClient(client, to_client::ClientDir{dir});
}

// Builds the row for one axis. The setter copies all the offsets, replaces one and hands the set
// back, so the other axes keep their values and the change goes through SetClientPixelOffsets.
template <int16_t PixelOffsets::*kAxis>
constexpr BuiltinVar PixelOffset(StringId name, uint32_t sinceVersion = 0) {
    return Var<[](const ServerClient& client) { return client.pixelOffsets.*kAxis; },
               [](ServerClient& client, Value value) {
                   PixelOffsets offsets = client.pixelOffsets;
                   offsets.*kAxis = FloatToInt16Clamped(ValueToFloat(value));
                   SetClientPixelOffsets(client.index, offsets);
               }>(name, sinceVersion);
}

// Gives a new list in the order x, y, width, height, z, or an empty value when the client has no
// bounds.
OwnedValue GetBounds(ServerClient& client) {
    const std::optional<ViewBounds> bounds = GetClientViewBounds(client);
    if (!bounds) return {};
    ValueArray numbers;
    for (const int number : {bounds->x, bounds->y, bounds->width, bounds->height, bounds->z}) {
        numbers.Push(NumberResult(number).Get());
    }
    return NewList(numbers);
}

// Where bounds as a whole gives an empty value, a single part falls back on the number in a
// default ViewBounds.
template <int ViewBounds::*kPart>
int GetBound(ServerClient& client) {
    return GetClientViewBounds(client).value_or(ViewBounds{}).*kPart;
}

/// A var of the client's own appearance, which knows it as `kLook`.
template <StringId kLook>
constexpr BuiltinVar Look(StringId name, uint32_t sinceVersion) {
    // The name the script sees may differ from kLook: the pixel step size and the glide size are
    // two names for the same look. FindAppearanceVar's result is used unchecked, so kLook must be
    // a name that it knows.
    return Var<[](const ServerClient& client) {
        return FindAppearanceVar(kLook)->read(CopyAppearance(client.appearance));
    },
               [](ServerClient& client, Value value) {
                   // The edit starts from the client's present appearance and yields the id of the
                   // changed one, so the other looks carry over.
                   ChangeAtomAppearance(client.AsValue(), [value](AppearanceId id) {
                       return EditAppearance(
                           id, [value](Appearance& look) { FindAppearanceVar(kLook)->write(look, value); });
                   });
               }>(name, sinceVersion);
}

// The interface.

template <auto kField>
void SetSwitch(ServerClient& client, Value value) {
    // Compares truth and not the raw value, so writing 3 to a switch that is already on sends
    // nothing.
    if (std::exchange(client.*kField, ValueIsTrue(value)) != ValueIsTrue(value)) SendClientSettings(client);
}

template <auto kField>
constexpr BuiltinVar Switch(StringId name, uint32_t sinceVersion = 0) {
    return Var<kField, SetSwitch<kField>>(name, sinceVersion);
}

// Stores the value whatever its type. A setter that wants only text filters it first, as
// SetVerbCategory does.
template <auto kField>
void SetSetting(ServerClient& client, Value value) {
    // The former value is kept alive in a root, as the client no longer holds it once the exchange
    // is done and it is still needed for the comparison.
    const RootedValue former(std::exchange(client.*kField, OwnedValue(value)));
    if (former.Get() != value) SendClientSettings(client);
}

void SetVerbCategory(ServerClient& client, Value category) {
    SetSetting<&ServerClient::defaultVerbCategory>(client, TextOrNull(category).Get());
}

// Only stores the text: unlike SetSetting, it sends the client nothing.
template <auto kField>
void SetText(ServerClient& client, Value text) {
    client.*kField = TextOrNull(text);
}

void SetStatPanel(ServerClient& client, Value panel) {
    SetClientStatPanel(client, IdIfType(panel, ValueTag::kString));
}

void SetControlFreak(ServerClient& client, Value value) {
    // Clamped to 16 bits, the width at which the client keeps it.
    const uint16_t bits = FloatToU16Clamped(ValueToFloat(value));
    if (std::exchange(client.controlFreak, bits) != bits) SendToClient(client, to_client::ControlFreak{bits});
}

Value GetScript(const ServerClient&) {
    const WorldSettings& settings = world.settings;
    // A script given as text wins over script files. With neither, this line still answers, from
    // an id of kNoId, and so back() below is not reached with an empty list.
    if (settings.script != kNoId || settings.scriptFiles.empty()) return MakeStringValue(settings.script);
    // Of several files, the last one is given.
    return MakeRefValue(settings.scriptFiles.back(), ValueTag::kResource);
}

// The client's own tick.

void SetTickMilliseconds(ServerClient& client, float milliseconds) {
    // Both tick lag and fps are stored as whole milliseconds: the fraction is cut off, and
    // negative numbers become 0. Each call sends the result, changed or not.
    client.tickMilliseconds = static_cast<uint32_t>(std::max(TruncateToInt32(milliseconds), 0));
    SendTickLag(client);
}

// Derived from the stored milliseconds, so it may differ from what was written: a lag of 0.255 is
// kept as 25 milliseconds and reads as 0.25.
float GetTickLag(const ServerClient& client) {
    return static_cast<float>(client.tickMilliseconds) / kMillisecondsPerTickLag;
}

void SetTickLag(ServerClient& client, Value lag) {
    SetTickMilliseconds(client, ValueToFloat(lag) * kMillisecondsPerTickLag);
}

int GetFps(const ServerClient& client) {
    // Zero milliseconds reads as 0 frames and must not reach the division.
    if (client.tickMilliseconds == 0) return 0;
    // Rounds to the nearest whole number. Writing 60 stores 16 milliseconds, cut from 16.67, and
    // that reads back as 63, since 1000 / 16 is 62.5.
    return static_cast<int>(kMillisecondsPerSecond / static_cast<float>(client.tickMilliseconds) + 0.5f);
}

void SetFps(ServerClient& client, Value fps) {
    // Zero is passed on as it is to avoid dividing by it. A rate above 1000 comes to less than one
    // millisecond and is stored as 0 as well.
    SetTickMilliseconds(client, ValueToFloat(fps) == 0 ? 0 : kMillisecondsPerSecond / fps.AsNumber());
}

using Client = ServerClient;

// Rows made by Var without a setter are read-only, while the special lists are spelled out because
// their reader and writer take the name. The gender row adds the enum's number to the id of
// kNeuter, so the fixed names of the genders must stand in the enum's order, starting with neuter.
// A number at the end of a row is the first version that has the var.
constexpr BuiltinVar kVars[] = {
    Var<[](const Client& client) { return GetValueTypeValue(client.AsValue()); }>(FixedName::kType),
    Var<[](const Client&) { return kNullValue; }>(FixedName::kParentType),
    Var<[](const Client& client) { return GetObjectTag(client.AsValue()); },
        [](Client& client, Value tag) { SetObjectTag(client.AsValue(), tag); }>(FixedName::kTag),
    {FixedName::kVars, Receiver::kClient, ReadSpecialList<ValueTag::kClientVars>, RefuseWrite},
    {FixedName::kVerbs, Receiver::kClient, ReadSpecialList<ValueTag::kClientVerbs>, RefuseWrite},
    {FixedName::kScreen, Receiver::kClient, ReadSpecialList<ValueTag::kClientScreen>, WriteSpecialList, 311},
    {FixedName::kImages, Receiver::kClient, ReadSpecialList<ValueTag::kClientImages>, WriteSpecialList, 311},

    Var<GetKey, SetKey>(FixedName::kKey),
    Var<&Client::ckey, SetKey>(FixedName::kCkey),
    Var<[](const Client& client) { return MakeStringValue(FixedName::kNeuter + ToUnderlying(client.gender)); }>(
        FixedName::kGender),
    Var<GetAddress>(FixedName::kAddress),
    Var<GetComputerId>(FixedName::kComputerId),
    Var<ConnectionKindText>(FixedName::kConnection),
    Var<&Client::clientVersion>(FixedName::kOrvakVersion, 311),
    Var<&Client::clientBuild>(FixedName::kOrvakBuild, 512),
    Var<GetTimezone>(FixedName::kTimezone, 514),
    Var<GetInactivity>(FixedName::kInactivity),
    Var<[](const Client&) { return !world.header.flags.Has(WorldFlag::kNoAuthenticate); }>(FixedName::kAuthenticate),
    Var<&Client::mob, SetMob>(FixedName::kMob),
    Var<&Client::cgiObject, [](Client& client, Value object) { client.cgiObject = OwnedValue(object); }>(
        FixedName::kCgi),

    Var<OfView<&ClientView::eye>, SetClientEye>(FixedName::kEye),
    Var<OfView<&ClientView::virtualEye>>(FixedName::kVirtualEye),
    Var<OfView<&ClientView::lazyEyeSetting>, SetClientLazyEye>(FixedName::kLazyEye),
    Var<OfView<&ClientView::perspective>, SetPerspective>(FixedName::kPerspective, 311),
    Var<OfView<&ClientView::sizeSetting>, SetView>(FixedName::kView, 311),
    Var<OfView<&ClientView::edgeLimitText>, SetEdgeLimit>(FixedName::kEdgeLimit),
    Var<&Client::dir, SetDir>(FixedName::kDir),
    PixelOffset<&PixelOffsets::x>(FixedName::kPixelX),
    PixelOffset<&PixelOffsets::y>(FixedName::kPixelY),
    PixelOffset<&PixelOffsets::z>(FixedName::kPixelZ),
    PixelOffset<&PixelOffsets::w>(FixedName::kPixelW, 511),
    Var<GetBounds>(FixedName::kBounds, 509),
    Var<GetBound<&ViewBounds::x>>(FixedName::kBoundX, 509),
    Var<GetBound<&ViewBounds::y>>(FixedName::kBoundY, 509),
    Var<GetBound<&ViewBounds::width>>(FixedName::kBoundWidth, 509),
    Var<GetBound<&ViewBounds::height>>(FixedName::kBoundHeight, 509),
    Look<FixedName::kGlideSize>(FixedName::kPixelStepSize, 318),
    Look<FixedName::kGlideSize>(FixedName::kGlideSize, 490),
    Look<FixedName::kColor>(FixedName::kColor, 509),
    Look<FixedName::kMouseOverPointer>(FixedName::kMousePointerIcon, 306),

    Var<[](const Client& client) { return client.stats.object; }, SetClientStatObject>(FixedName::kStatobj),
    Var<[](const Client& client) { return client.stats.shownPanel; }, SetStatPanel>(FixedName::kStatpanel),
    Var<&Client::defaultVerbCategory, SetVerbCategory>(FixedName::kDefaultVerbCategory, 311),
    Var<&Client::preloadRsc, SetSetting<&Client::preloadRsc>>(FixedName::kPreloadRsc),
    Switch<&Client::showBanner>(FixedName::kShowBanner),
    Switch<&Client::showVerbPanel>(FixedName::kShowVerbPanel),
    Switch<&Client::showPopupMenus>(FixedName::kShowPopupMenus),
    Switch<&Client::macroMode>(FixedName::kMacroMode),
    Switch<&Client::showMap>(FixedName::kShowMap, 305),
    Var<&Client::commandText, SetText<&Client::commandText>>(FixedName::kCommandText),
    Var<&Client::commandPrompt, SetText<&Client::commandPrompt>>(FixedName::kCommandPrompt),
    Var<GetControlFreak, SetControlFreak>(FixedName::kControlFreak),
    Var<GetScript>(FixedName::kScript),

    Var<GetTickLag, SetTickLag>(FixedName::kTickLag, 511),
    Var<GetFps, SetFps>(FixedName::kFps, 511),
};

}  // namespace

// Returns a view of static rows, so the table may keep pointers to them.
VarRows ClientVars() {
    return kVars;
}

}  // namespace orvak::server
