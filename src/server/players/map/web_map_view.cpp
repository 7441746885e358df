// The view of a browser, message 251: where it stands, what it sees with, and the objects in it.

#include "server/players/map/web_map_parts.h"

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/view/client_view.h"

namespace orvak::server::web_map {
namespace {

using enum WebObjChange;

/// What a client of an older version is told of an eye that moves by pixels.
constexpr uint32_t kPixelStepsSince = 511;
constexpr uint32_t kTileGlideFlags = 0xC000;
constexpr uint32_t kPixelGlideFlag = 0x400;

// The first byte of the message, which tells which parts follow: positions, sight, eye, then
// extras. `kPositions` is two bits for one part, so it is tested with `HasAll`. A first view with
// a centre, a sight within a byte and no extras has 0x1 + 0x6 + 0x20 + 0x40 = 0x67.
enum class ViewBit : uint8_t {
    kAlways = 0x1,
    kPositions = 0x2 | 0x4,
    kSight = 0x20,
    kEye = 0x40,
    kExtras = 0x80,
};

// The byte that opens the extras. Their values follow in the order of these bits, which
// `PutExtras` must keep.
enum class ViewExtra : uint8_t {
    kSeeInDark = 0x1,
    kSeeInvisible = 0x2,
    kWideSight = 0x4,
    kOwnOffsets = 0x10,
    kViewOffsets = 0x20,
};

/// What message 251 says of the view now.
WebClientState::SentView ViewNow(const ServerClient& client, std::optional<TurfPoint> centre) {
    WebClientState::SentView now;
    now.isSent = true;
    const Mob* mob = client.GetMobRecord();
    const Value eye = client.view.eye.Get();
    now.eye = eye;
    now.eyeIsMob = mob && eye == mob->self;
    if (centre) {
        const std::optional<TurfPoint> mobTurf = mob ? TurfValueToXYZ(GetValueTurf(mob->self)) : std::nullopt;
        // Without a mob, or with one that stands on no turf, the centre also serves as the place
        // where the player stands. A mob at (3, 4) with the centre at (10, 12) gives 3, 10, 4, 12.
        const TurfPoint standing = mobTurf.value_or(*centre);
        now.positions = {static_cast<int16_t>(standing.x), static_cast<int16_t>(centre->x),
                         static_cast<int16_t>(standing.y), static_cast<int16_t>(centre->y)};
        const AppearanceId look = GetValueAppearanceId(eye.IsNull() && mob ? mob->self : eye);
        if (const PooledAppearance* appearance = GetAppearance(look)) {
            now.eyeFlags = static_cast<uint32_t>(appearance->flags.Bits());
            const bool movesByPixels = client.view.followsPixelsX || client.view.followsPixelsY;
            if (client.clientVersion < kPixelStepsSince && movesByPixels) {
                // Flags 0xC001 become 0x401: both tile bits are cleared and the pixel bit is set.
                // Following by pixels on one axis is enough.
                now.eyeFlags = (now.eyeFlags & ~kTileGlideFlags) | kPixelGlideFlag;
            }
            const Movable* eyeMovable = GetMovable(eye);
            now.stepSize = eyeMovable ? eyeMovable->stepSize : appearance->glideSize;
            if (const std::optional<TurfPoint> under = TurfValueToXYZ(GetValueTurf(eye))) {
                now.eyeX = static_cast<uint16_t>(under->x);
                now.eyeY = static_cast<uint16_t>(under->y);
            }
        }
    }
    // Outside the block above, since these are compared and partly sent for a client without a
    // centre too.
    if (mob) {
        now.sight = mob->sight.Bits();
        now.seeInDark = mob->seeInDark;
        now.seeInvisible = mob->seeInvisible;
    }
    const PixelOffsets& own = client.pixelOffsets;
    now.ownOffsets = {own.x, own.y};
    // The view's shift and the client's own add up for x and y, so 8 and -3 give 5, while w and z
    // come from the client alone.
    now.viewOffsets = {static_cast<int16_t>(client.view.offsetX + own.x),
                       static_cast<int16_t>(client.view.offsetY + own.y), own.w, own.z};
    return now;
}

// Compares just the fields that go out together under `kPositions`. A field added to that part
// must be added here, or a change in it alone would not be sent.
bool PositionsDiffer(const WebClientState::SentView& a, const WebClientState::SentView& b) {
    return a.positions != b.positions || a.eyeIsMob != b.eyeIsMob || a.eyeFlags != b.eyeFlags ||
           a.stepSize != b.stepSize || a.eyeX != b.eyeX || a.eyeY != b.eyeY;
}

Flags<ViewExtra> ExtrasBetween(const WebClientState::SentView& now, const WebClientState::SentView& before,
                               bool onMap) {
    using enum ViewExtra;
    Flags<ViewExtra> extras;
    extras.Set(kSeeInDark, now.seeInDark != before.seeInDark);
    extras.Set(kSeeInvisible, now.seeInvisible != before.seeInvisible);
    if (!onMap) return extras;
    // A sight above 255 does not fit the byte of `ViewBit::kSight` and goes as a long here, so a
    // sight of 60 takes the one way and 300 the other, never both.
    extras.Set(kWideSight, now.sight != before.sight && now.sight > UINT8_MAX);
    extras.Set(kOwnOffsets, now.ownOffsets != before.ownOffsets);
    extras.Set(kViewOffsets, now.viewOffsets != before.viewOffsets);
    return extras;
}

void PutExtras(NetMsg& message, Flags<ViewExtra> extras, const WebClientState::SentView& now) {
    using enum ViewExtra;
    message.PutByte(static_cast<uint8_t>(extras.Bits()));
    if (extras.Has(kSeeInDark)) message.PutByte(now.seeInDark);
    if (extras.Has(kSeeInvisible)) message.PutByte(now.seeInvisible);
    if (extras.Has(kWideSight)) message.PutLong(now.sight);
    if (extras.Has(kOwnOffsets)) {
        for (const int16_t offset : now.ownOffsets) message.PutShort(static_cast<uint16_t>(offset));
    }
    if (extras.Has(kViewOffsets)) {
        for (const int16_t offset : now.viewOffsets) message.PutShort(static_cast<uint16_t>(offset));
    }
}

}  // namespace

/// Message 251. False when the client went away.
bool SendWebView(ServerClient& client, bool moved) {
    const ClientId index = client.index;
    const std::optional<TurfPoint> centre = GetViewCentre(client);
    // The scan stands before `moved`, as the other order would skip it for a client that has
    // moved.
    bool changed = ScanWebObjectsInView(client, centre) || moved;
    WebClientState::SentView& sent = StateOf(client).sentView;
    const WebClientState::SentView before = sent;
    const WebClientState::SentView now = ViewNow(client, centre);
    const bool isFirst = !before.isSent;
    // Stored before the eye and the objects are written, since the client may be gone after
    // either. `before` is a copy, so the comparisons below still see the old view.
    sent = now;

    Flags<ViewBit> bits = ViewBit::kAlways;
    const Flags<ViewExtra> extras = ExtrasBetween(now, before, centre.has_value());
    bits.Set(ViewBit::kExtras, !extras.IsEmpty());
    NetMsg message(MessageType::kWebView);
    if (centre) {
        bits.Set(ViewBit::kPositions, isFirst || moved || PositionsDiffer(now, before));
        bits.Set(ViewBit::kSight, (isFirst || now.sight != before.sight) && now.sight <= UINT8_MAX);
        bits.Set(ViewBit::kEye, isFirst || now.eye != before.eye);
        // `kAlways` is in every message and must not count as news, or each call would send one.
        changed |= !bits.Without(ViewBit::kAlways).IsEmpty();
        message.PutByte(static_cast<uint8_t>(bits.Bits()));
        if (bits.HasAll(ViewBit::kPositions)) {
            for (const int16_t position : now.positions) message.PutShort(static_cast<uint16_t>(position));
            message.PutByte(now.eyeIsMob ? 1 : 0);
            message.PutLong(now.eyeFlags);
            PutFloatBits(message, now.stepSize);
            message.PutShort(now.eyeX);
            message.PutShort(now.eyeY);
        }
        if (bits.Has(ViewBit::kSight)) message.PutByte(static_cast<uint8_t>(now.sight));
        if (bits.Has(ViewBit::kEye)) {
            WriteWebValue(client, message, now.eye);
            if (!GetServerClient(index)) return false;
        }
    } else {
        changed |= !extras.IsEmpty() || now.eye != before.eye || now.sight != before.sight;
        message.PutByte(static_cast<uint8_t>(bits.Bits()));
        for (int zero = 0; zero < 3; ++zero) message.PutShort(0);
    }
    if (!extras.IsEmpty()) PutExtras(message, extras, now);
    const std::optional<uint16_t> entries = WriteWebObjEntries(index, message);
    if (!entries) return false;
    // The message is built before it is known whether any object has an entry, and is dropped when
    // there is nothing to tell.
    if (!changed && *entries == 0) return true;
    SendToClient(*GetServerClient(index), message.View());
    return GetServerClient(index) != nullptr;
}

}  // namespace orvak::server::web_map
