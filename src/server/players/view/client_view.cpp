// The settings of a view.

#include "server/players/view/client_view.h"

#include <algorithm>

#include "net/protocol/to_client.h"
#include "server/model/values/strings.h"
#include "server/players/browser/web_definitions.h"
#include "server/players/output/client_sending.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/format.h"
#include "world_format/values/screen_loc.h"
#include "world_format/values/size_text.h"

namespace orvak::server {
namespace {

constexpr int kLongestSquareSide = 71;
constexpr int kMostViewTiles = kLongestSquareSide * kLongestSquareSide;
/// What a client keeps of the map on each side beyond its view.
constexpr int kBufferedTiles = 5;
constexpr uint32_t kIndependentLazyEyeSince = 512;

// Takes a wide integer so that a side is clamped before it is narrowed: 300 becomes 255 and -3
// becomes 0.
uint8_t ClampSide(int64_t tiles) {
    return static_cast<uint8_t>(std::clamp<int64_t>(tiles, 0, UINT8_MAX));
}

/// A radius where one describes the box, and else "15x11".
OwnedValue SettingForBox(int width, int height) {
    // 15x15 becomes the number 7. An even square such as 14x14 has no whole radius and stays a
    // text, as does 0x0.
    if (width == height && width % 2 == 1) return OwnedValue(MakeNumberValue(static_cast<float>(width / 2)));
    return OwnedValue(InternStringValue(StrFormat("%dx%d", width, height)));
}

void StoreViewSize(ClientView& view, int width, int height) {
    view.width = ClampSide(width);
    view.height = ClampSide(height);
    // The bytes are multiplied as ints, so the product does not wrap. Past this line neither side
    // is 0, which the divisions below rely on.
    if (view.width * view.height <= kMostViewTiles) return;
    if (view.width <= kLongestSquareSide) {
        // The narrow side is kept: 31x200 is over 5041 tiles, so the height becomes 5041 / 31 =
        // 162.
        view.height = ClampSide(kMostViewTiles / view.width);
    } else if (view.height <= kLongestSquareSide) {
        view.width = ClampSide(kMostViewTiles / view.height);
    } else {
        view.width = view.height = kLongestSquareSide;
    }
}

/// In older worlds a lazy eye grows and shrinks with the view.
bool LazyEyeFollowsViewSize(const ClientView& view) {
    if (WorldVersion() >= kIndependentLazyEyeSince) return false;
    // A lazy eye that is larger than the view in either direction follows whatever the world's
    // flags say.
    if (view.lazyWidth > view.width || view.lazyHeight > view.height) return true;
    // Otherwise the world must have the default lazy eye, and either one is already set or the
    // view spans the map along at least one axis.
    return world.header.flags.Has(WorldFlag::kDefaultLazyEye) &&
           (view.lazyWidth != 0 || view.lazyHeight != 0 || view.width >= world.map.extent.MaxX() ||
            view.height >= world.map.extent.MaxY());
}

}  // namespace

// Only fills in the settings. Unlike SetClientViewSize it sends no geometry and marks nothing for
// an update.
void ApplyWorldViewDefaults(ServerClient& client) {
    ClientView& view = client.view;
    const int lazyRadius = world.settings.lazyEye;
    // A radius of 3 gives a box of 7 tiles. Radius 0 means no lazy eye, and so it must not become
    // a box of 1.
    view.lazyWidth = view.lazyHeight = ClampSide(lazyRadius == 0 ? 0 : 2 * lazyRadius + 1);
    // Worked out from the clamped side: a radius of 200 is cut to 255 tiles and reads back as 127.
    view.lazyEyeSetting = OwnedValue(MakeNumberValue(static_cast<float>(view.lazyWidth / 2)));
    view.perspective = world.header.flags.Has(WorldFlag::kEyePerspective) ? kEyePerspective : 0;
    StoreViewSize(view, world.settings.view.width, world.settings.view.height);
    view.sizeSetting = SettingForBox(view.width, view.height);
}

void SetClientViewSize(ServerClient& client, int width, int height, Value setting) {
    ClientView& view = client.view;
    StoreViewSize(view, width, height);
    // A setting that was given is kept as it is, even when the sides were cut. Without one, the
    // setting is made from the sides that were stored.
    view.sizeSetting = ValueIsTrue(setting) ? OwnedValue(setting) : SettingForBox(view.width, view.height);
    // This and the geometry come after the new size is stored, as the message is built from it.
    ForgetClientView(client);
    SendMapGeometry(client);
    // Compares the new view size with the lazy eye as it was before this call.
    if (!LazyEyeFollowsViewSize(view)) return;
    // Without a setting of its own the lazy eye takes the box, which no radius could leave at one tile.
    const OwnedValue lazySetting = ValueIsTrue(setting)
                                       ? OwnedValue(setting)
                                       : OwnedValue(InternStringValue(StrFormat("%dx%d", view.width, view.height)));
    SetClientLazyEye(client, lazySetting.Get());
}

// Anything false turns the lazy eye off, a number is a radius, and a text gives the box.
void SetClientLazyEye(ServerClient& client, Value setting) {
    ClientView& view = client.view;
    if (ValueIsFalse(setting)) {
        view.lazyWidth = view.lazyHeight = 0;
    } else if (!setting.IsString()) {
        // Doubled as a 64-bit number, since the largest clamped radius would overflow 32 bits. The
        // result is then cut to 255.
        view.lazyWidth = view.lazyHeight = ClampSide(2 * int64_t{FloatToInt32Clamped(ValueToFloat(setting))} + 1);
    } else if (const std::optional<TextSize> box = ParseViewSize(StringText(setting.datum))) {
        view.lazyWidth = static_cast<uint8_t>(box->width);
        view.lazyHeight = static_cast<uint8_t>(box->height);
        // A text for an empty box is stored as null, the same as having no lazy eye.
        if (view.lazyWidth == 0 && view.lazyHeight == 0) setting = kNullValue;
    }
    // Comes after the sides are set, so that the lazy eye is placed by its new size.
    RecentreLazyEye(client);
    view.lazyEyeSetting = OwnedValue(setting);
}

void SetClientEye(ServerClient& client, Value eye) {
    ClientView& view = client.view;
    // In a world with the default lazy eye, choosing an eye switches the lazy eye off and drops
    // its setting.
    if (world.header.flags.Has(WorldFlag::kDefaultLazyEye)) {
        view.lazyWidth = view.lazyHeight = 0;
        view.lazyEyeSetting = {};
    }
    client.updateFlags.Set(ClientUpdate::kEye);
    // Both are set together: the view's window is placed on the virtual eye, but only when `eye`
    // is something other than the mob.
    view.virtualEye = OwnedValue(eye);
    view.eye = OwnedValue(eye);
}

void SetClientEdgeLimit(ServerClient& client, StringId textId) {
    // The text is kept whether or not it can be parsed.
    client.view.edgeLimitText = OwnedValue(MakeStringValue(textId));
    std::string_view text = StringText(textId);
    if (text.empty()) client.view.edgeLimit = ClientView::kNoLimit;

    const ScreenLocRules rules{.highX = static_cast<int16_t>(world.map.extent.MaxX()),
                               .highY = static_cast<int16_t>(world.map.extent.MaxY())};
    // A text that does not parse leaves the earlier limit in force. Only an empty one lifts it.
    if (ScreenLoc box; !text.empty() && ParseScreenLoc(rules, text, box) > 0) {
        // Only the first corner moves down by one: corners 3,4 and 10,12 are stored as 2, 3, 10
        // and 12, so that the far minus the near side gives the number of tiles, here 8 by 9.
        client.view.edgeLimit = {static_cast<int16_t>(box.first.x - 1), static_cast<int16_t>(box.first.y - 1),
                                 box.second.x, box.second.y};
    }
}

void SendMapGeometry(ServerClient& client) {
    // Before the session starts nothing goes out, though the settings can already be changed.
    if (!client.sessionStarted) return;
    if (client.kindBits.Has(ConnectionKind::kWeb)) return SendWebMapGeometry(client);
    const ClientView& view = client.view;
    const auto [left, bottom, right, top] = view.margins;
    const auto size = [](int width, int height) {
        return to_client::WireSize{static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    };
    // The result is odd for any side: both 14 and 15 give 2 * (7 + 5) + 1 = 25.
    const auto buffered = [](int side) { return 2 * (side / 2 + kBufferedTiles) + 1; };

    // The padded size has one more tile on each side of the view, besides the margins: a width of
    // 15 with margins of 1 and 2 gives 20, and a buffer of 28.
    to_client::MapGeometry geometry{
        .map = size(world.map.extent.MaxX(), world.map.extent.MaxY()),
        .buffer = size(buffered(view.width) + left + right, buffered(view.height) + bottom + top),
        .padded = size(view.width + 2 + left + right, view.height + 2 + bottom + top),
        .view = size(view.width, view.height),
        .border = view.margins,
    };
    // Counts that extra tile into the border. Only the message's copy changes, not the client's
    // margins.
    for (uint16_t& side : geometry.border) ++side;
    SendToClient(client, geometry);
}

// Sends nothing by itself. It empties the records of the view and sets the flags by which the
// window, the view box and the screen are due again.
void ForgetClientView(ServerClient& client) {
    client.view.seen = {};
    client.view.window = {};
    client.map.mustResendWindow = true;
    client.updateFlags.Set({ClientUpdate::kViewBox, ClientUpdate::kScreen});
}

}  // namespace orvak::server
