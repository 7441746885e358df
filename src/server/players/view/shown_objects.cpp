/*
 * Tells clients of single objects: the look of an atom, an image, a flick, a missile, and changes
 * to the `screen` and `images` lists of a client. Flicks and missiles go to the clients that
 * `ClientKnowsObject` picks, and an appearance is defined before the message that names it.
 * Additions to the images are sent at once, while changes to the screen and removals set update
 * flags for a later pass. A send can end a client, so a ticket is asked between two sends to the
 * same one.
 */
#include "server/players/view/shown_objects.h"

#include <algorithm>

#include "net/protocol/image_messages.h"
#include "net/protocol/map_tick_records.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/clients/client_lists.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/output/appearance_definitions.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/file_sending.h"
#include "server/players/output/output.h"

namespace orvak::server {
namespace {

// `Gone` carries the bare number of an atom that no longer exists. For one that does, the
// appearance goes first and `Present` after it; an atom without an appearance is still told, with
// `kNoId`, and needs no definition.
template <typename Present, typename Gone>
void SendAppearanceOrLoss(ServerClient& client, Value atom) {
    if (!GetObject(atom)) return SendToClient(client, Gone{{atom.datum}});
    const AppearanceId appearance = GetShownAppearanceId(atom);
    const ClientTicket ticket(client);
    if (appearance != kNoId) SendAppearance(client.index, appearance);
    if (ticket.Find()) SendToClient(client, Present{atom.datum, appearance});
}

// A list that is not the screen is taken for the images, so callers must pass one of these two.
// Null when the client has gone.
ValueBag* BagOfList(Value list) {
    ServerClient* client = GetClientOfValue(list);
    return !client ? nullptr : list.Is(ValueTag::kClientScreen) ? &client->screen : &client->images;
}

// The client must still exist: it is used without a check, and callers make sure of it first. What
// lies on the screen also bears on the view box, so that is due again with it.
void MarkListChanged(Value list) {
    GetClientOfValue(list)->updateFlags.Set(list.Is(ValueTag::kClientScreen)
                                                ? ClientUpdates{ClientUpdate::kScreen, ClientUpdate::kViewBox}
                                                : ClientUpdate::kImages);
}

std::optional<to_client::FlickTarget> FlickTargetOf(Value object) {
    switch (object.tag) {
        case ValueTag::kMob: return to_client::FlickTarget::kMob;
        case ValueTag::kTurf: return to_client::FlickTarget::kTurf;
        case ValueTag::kObj: return to_client::FlickTarget::kObj;
        case ValueTag::kArea: return to_client::FlickTarget::kArea;
        case ValueTag::kImage: return to_client::FlickTarget::kImage;
        default: return std::nullopt;
    }
}

// The kinds are tried in order. A text is a state in the icon that the object already has, a
// resource replaces the icon alone, and a value with an appearance gives both its state and its
// icon. Anything else makes no flick.
std::optional<to_client::Flick> FlickOfSource(Value source, Value object) {
    using enum to_client::FlickSource;
    if (source.IsString()) return to_client::Flick{kState, StringText(source.datum), IconOfValue(object)};
    if (const Value icon = ResourceOfObject(source); !icon.IsNull()) return to_client::Flick{kIcon, {}, icon.datum};
    const PooledAppearance* look = GetValueAppearance(source);
    return look ? std::optional(to_client::Flick{kStateAndIcon, StringText(look->iconState), look->icon})
                : std::nullopt;
}

/// To each client that knows one of the objects, after the definition of the appearance that the message names.
void SendToWatchers(const Message& message, std::initializer_list<Value> objects, AppearanceId appearance = kNoId) {
    ForEachClient([&](ServerClient& client) {
        const auto isKnown = [&](Value object) { return ClientKnowsObject(client, object); };
        // Knowing one of the objects is enough, and a client that knows several still gets the
        // message once.
        if (!client.IsLoggedIn() || !std::ranges::any_of(objects, isKnown)) return;
        const ClientTicket ticket(client);
        if (appearance != kNoId) SendAppearance(client.index, appearance);
        if (ticket.Find()) SendToClient(client, message);
    });
}

}  // namespace

namespace {

// A value that has no place on the map is in no window. The level must match too, since the window
// itself holds just x and y.
bool IsInViewWindow(const ServerClient& client, Value turf) {
    const std::optional<TurfPoint> point = TurfValueToXYZ(turf);
    return point && point->z == client.view.level && client.view.window.Contains(point->x, point->y);
}

/// The client has the turf in its window, keeps it as one whose drawing reaches into its view, or has been sent what
/// the turf shows inside itself.
bool KnowsTurf(const ServerClient& client, Value turf) {
    const ClientMapState& state = client.map;
    return IsInViewWindow(client, turf) || std::ranges::count(state.farTurfs, turf.datum) != 0 ||
           state.notableTurfs.Find(turf.datum) != nullptr;
}

/// The client has been told of the obj or mob as it is now numbered, wherever it lies, or has it on its screen.
bool KnowsMovable(const ServerClient& client, const ObjectTree& records, Value object) {
    const ObjectRecord* record = records.Find(object.datum);
    const Movable* movable = GetMovable(object);
    // Numbers are used again: when obj 7 is deleted and another becomes 7, the client's record
    // still bears the old serial, so the new one is not taken as told. A record that is still
    // pending does not count either.
    const bool isTold =
        record && movable && !record->changes.Has(RecordChange::kPending) && record->serial == movable->serial;
    return isTold || client.screen.Contains(object);
}

}  // namespace

// A web client has its own record of what it knows and is asked there. For the others each tag has
// its own test, and a client value is known just to the client that it stands for. A tag not named
// here is unknown to all.
bool ClientKnowsObject(const ServerClient& client, Value object) {
    if (client.kindBits.Has(ConnectionKind::kWeb)) return WebClientKnowsObject(client.index, object);
    switch (object.tag) {
        case ValueTag::kTurf: return KnowsTurf(client, object);
        case ValueTag::kObj: return KnowsMovable(client, client.map.objs, object);
        case ValueTag::kMob: return KnowsMovable(client, client.map.mobs, object);
        case ValueTag::kArea: return client.map.areas.Find(object.datum) != nullptr;
        case ValueTag::kClient: return object == client.AsValue();
        case ValueTag::kImage: return client.images.Contains(object);
        default: return false;
    }
}

// A value has one tag, so at most one of these sends, and a client lost in it is not used again.
// Turfs and images are passed over.
void SendAtomAppearance(ServerClient& client, Value atom) {
    using namespace to_client;
    if (atom.Is(ValueTag::kMob)) SendAppearanceOrLoss<MobAppearance, MobGone>(client, atom);
    if (atom.Is(ValueTag::kObj)) SendAppearanceOrLoss<ObjAppearance, ObjGone>(client, atom);
    if (atom.Is(ValueTag::kArea)) SendAppearanceOrLoss<AreaAppearance, AreaGone>(client, atom);
}

namespace {

/// Messages 51 and 53: the image with its appearance, where it is shown and what it shows inside itself.
template <typename Message>
Message DescribeImage(Value image, const Image& record) {
    Message message;
    message.image = image.datum;
    message.appearance = GetValueAppearanceId(image);
    // A place that is no atom is the image's own to give back, and nowhere for a client to show it.
    message.loc = EncodeObjectCode(record.HoldsLoc() ? kNullValue : record.loc);
    if (record.visual) {
        for (const Value shown : record.visual->visContents) message.visContents.push_back({shown.tag, shown.datum});
    }
    return message;
}

/// The image's appearance is defined first. False when the client went away meanwhile.
template <typename Message>
bool SendImage(ServerClient& client, Value image, const Image& record) {
    // The ticket is taken before the first send, and the message goes through what it finds,
    // because defining the appearance can already end the client.
    const ClientTicket ticket(client);
    Message message = DescribeImage<Message>(image, record);
    if (message.appearance != kNoId) SendAppearance(client.index, message.appearance);
    ServerClient* found = ticket.Find();
    if (found) SendToClient(*found, std::move(message));
    return ticket.Find() != nullptr;
}

}  // namespace

void ShowImageToClient(ServerClient& client, Value image) {
    const Image* record = GetImage(image.datum);
    // An image that does not exist is not added. For a client that is not logged in the image is
    // added all the same, but nothing is sent.
    if (!record || !client.images.Add(image) || !client.IsLoggedIn()) return;
    // An image that comes back under the same number must not be taken for one that the client is yet to forget.
    SendRemovedImages(client);
    // The client makes the image as it takes the animation, and gives it its look and place with the message after.
    if (AnimationStep* animation = GetAtomAnimation(image); animation && client.IsNative()) {
        const ClientTicket ticket(client);
        SendAnimation(client, image, animation, false);
        if (!ticket.Find()) return;
    }
    SendImage<to_client::ShowImage>(client, image, *record);
}

// A recipient that already has the image is sent nothing, as adding it again changes nothing.
void OutputImage(Value target, Value image) {
    for (const ClientId index : RecipientsOf(target)) ShowImageToClient(*GetServerClient(index), image);
}

void SendImageChange(ServerClient& client, Value image) {
    const Image* record = GetImage(image.datum);
    if (record && client.images.Contains(image) && client.IsLoggedIn())
        SendImage<to_client::ImageChanged>(client, image, *record);
}

// The result is a copy, so a caller may alter the list while going through it. It is empty when
// the client has gone.
std::vector<Value> ClientListItems(Value list) {
    ValueBag* bag = BagOfList(list);
    return bag ? bag->KeysInValueOrder() : std::vector<Value>{};
}

bool ClientListHas(Value list, Value item) {
    const ValueBag* bag = BagOfList(list);
    return bag && bag->Contains(item);
}

// False when the client has gone or the item is of the wrong kind: the screen takes objs and mobs,
// the images take images. An item that is already there still gives true.
bool AddToClientList(Value list, Value item) {
    ServerClient* client = GetClientOfValue(list);
    const bool isScreen = list.Is(ValueTag::kClientScreen);
    if (!client || !(isScreen ? IsMovableTag(item.tag) : item.Is(ValueTag::kImage))) return false;
    // Before the image is sent, because sending can end the client, and this looks the client up
    // again and relies on finding it.
    MarkListChanged(list);
    if (isScreen) {
        client->screen.Add(item);
    } else {
        ShowImageToClient(*client, item);
    }
    return true;
}

// Having the item proves that the client exists, which both calls below rely on. The client is not
// told here; the flags leave that to a later update.
void RemoveFromClientList(Value list, Value item) {
    if (!ClientListHas(list, item)) return;
    MarkListChanged(list);
    BagOfList(list)->Remove(item);
}

void Flick(Value state, Value object) {
    std::optional<to_client::Flick> flick = FlickOfSource(state, object);
    const std::optional<to_client::FlickTarget> targetKind = FlickTargetOf(object);
    if (!flick || !targetKind) return;
    flick->targetKind = *targetKind;
    flick->target = object.datum;
    // The serial tells this obj or mob from a later one under the same number.
    if (const Movable* movable = GetMovable(object)) flick->serial = movable->serial;
    SendToWatchers(EncodeMessage(*flick), {object});
}

// Nothing is sent when either end is off the map. An end that is a mob or obj is named as such
// beside the place where it stands now; any other end goes as a place.
void SendMissile(Value start, Value end, AppearanceId appearance) {
    using enum to_client::MissileTarget;
    const std::optional<TurfPoint> from = TurfValueToXYZ(GetValueTurf(start));
    const std::optional<TurfPoint> to = TurfValueToXYZ(GetValueTurf(end));
    if (!from || !to) return;
    const auto wire = [](int coordinate) { return static_cast<uint16_t>(coordinate); };
    const to_client::Missile missile{
        .appearance = appearance,
        .startX = wire(from->x),
        .startY = wire(from->y),
        .startZ = wire(from->z),
        .targetKind = end.Is(ValueTag::kMob)   ? kMob
                      : end.Is(ValueTag::kObj) ? kObj
                                               : kPlace,
        .target = end.datum,
        .endX = wire(to->x),
        .endY = wire(to->y),
        .endZ = wire(to->z),
        .packedStart = PackValue(start),
    };
    // Clients are picked by the turfs at the two ends. One that sees just the stretch between
    // them, and knows neither turf, is not told.
    SendToWatchers(EncodeMessage(missile), {GetTurfAt(*from), GetTurfAt(*to)}, appearance);
}

}  // namespace orvak::server
