#include "client/display/render/object_pictures.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "api/url_resource_info.h"
#include "api/zalk_client.h"
#include "client/display/list/list_passes.h"
#include "client/display/list/map_display.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"

namespace orvak::client {
namespace {

/// An object is expanded as it would be if it were seen, with its hidden images, whatever the player's sight.
constexpr uint32_t kPictureSight = kSeeMobs | kSeeObjs | kSeeTurfs;
/// The resource type of a PNG picture.
constexpr uint8_t kPngResource = 6;
/// The widest and tallest picture drawn: more than any screen shows, and a bitmap of 64 MB at most. Offsets and map
/// texts may reach tens of thousands of pixels beyond an icon, which would cost gigabytes.
constexpr int kLargestPictureSide = 4096;

bool FitsPicture(int width, int height) {
    return width <= kLargestPictureSide && height <= kLargestPictureSide;
}

/// The range of icons that a group opener at `first` holds: up to the icon at which the balance of opened and closed
/// groups comes back to nothing, or to the end.
size_t GroupEnd(std::span<const AtomIcon> icons, size_t first) {
    int balance = 0;
    for (size_t i = first; i < icons.size(); ++i) {
        balance += icons[i].group_open - icons[i].group_close;
        if (balance <= 0) return i + 1;
    }
    return icons.size();
}

void ShiftIcon(AtomIcon& icon, PixelPoint xy, PixelPoint wz) {
    icon.offsets.x = static_cast<int16_t>(icon.offsets.x - xy.x);
    icon.offsets.y = static_cast<int16_t>(icon.offsets.y - xy.y);
    icon.offsets.w = static_cast<int16_t>(icon.offsets.w - wz.x);
    icon.offsets.z = static_cast<int16_t>(icon.offsets.z - wz.y);
}

/// The object's own icon: the first that is no overlay of the first object expanded.
const AtomIcon* OwnIcon(std::span<const AtomIcon> icons) {
    const auto own =
        std::ranges::find_if(icons, [](const AtomIcon& icon) { return !icon.Has(kOverlay) && icon.instance == 0; });
    return own == icons.end() ? nullptr : &*own;
}

/// The geometry of a list whose one tile is the object's icon.
MapIconContext PictureContext(const ClientWorld& world, uint16_t width, uint16_t height) {
    MapIconContext context;
    context.format = static_cast<MapFormat>(world.geometry.format & ~TileGeometry::kNotNativeSize);
    context.dir = 1;
    context.clip_width = context.clip_height = 1;
    context.tile_width = context.pixel_width = context.icon_width = width;
    context.tile_height = context.pixel_height = height;
    context.tile_depth = context.format == MapFormat::kTopDown ? height : width;
    context.origin_y = static_cast<int16_t>(context.pixel_height);
    if (context.format == MapFormat::kIsometric) {
        context.origin_y = static_cast<int16_t>(context.pixel_height - context.pixel_width / 4);
    }
    return context;
}

void MoveBounds(PixelBounds& box, int dx, int dy) {
    box = PixelBounds(box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy);
}

/// Grows the image to hold every entry's visual bounds, and moves the entries into it. An image that would grow past
/// the largest picture is left as it is, and false given.
bool CropToContents(MapIconList& list) {
    MapIconContext& context = list.context;
    PixelBounds box(0, 0, context.pixel_width, context.pixel_height);
    for (const MapIcon& entry : list.Entries()) {
        if (entry.IsPlaneMaster()) continue;
        box = PixelBounds(std::min(box.x0, entry.visual_bounds.x0), std::min(box.y0, entry.visual_bounds.y0),
                          std::max(box.x1, entry.visual_bounds.x1), std::max(box.y1, entry.visual_bounds.y1));
    }
    if (!FitsPicture(box.x1 - box.x0, box.y1 - box.y0)) return false;
    context.pixel_width = static_cast<uint16_t>(box.x1 - box.x0);
    context.pixel_height = static_cast<uint16_t>(box.y1 - box.y0);
    const int dx = -box.x0, dy = -box.y0;
    if (dx != 0 || dy != 0) {
        for (uint32_t i = 0; i < list.count; ++i) {
            MapIcon& entry = list.icons[i];
            if (entry.IsPlaneMaster()) {
                entry.width = context.pixel_width;
                entry.height = context.pixel_height;
                entry.content_bounds = PixelBounds(entry.content_bounds.x0, entry.content_bounds.y0,
                                                   context.pixel_width, context.pixel_height);
                for (uint32_t child = entry.first_over_child; child < entry.child_end && child < list.total_count;
                     ++child) {
                    list.icons[child].x = static_cast<int16_t>(list.icons[child].x + dx);
                    list.icons[child].y = static_cast<int16_t>(list.icons[child].y + dy);
                }
                continue;
            }
            entry.x = static_cast<int16_t>(entry.x + dx);
            entry.y = static_cast<int16_t>(entry.y + dy);
            MoveBounds(entry.visual_bounds, dx, dy);
        }
    }
    // Planes and render targets take the size of the new image: their bounds, and those of what holds them, anew.
    for (uint32_t i = list.total_count; i-- > 0;) {
        const MapIcon& entry = list.icons[i];
        if (!entry.IsPlaneMaster() && entry.render_target.IsEmpty()) continue;
        for (int64_t at = i; at >= 0 && at < list.total_count; at = list.icons[static_cast<size_t>(at)].parent) {
            list.icons[static_cast<size_t>(at)].flags &= ~uint32_t{kBoundsSet};
        }
    }
    SetIconBounds(list, 0, list.count);
    return true;
}

/// The name of an object's picture file: its reference without brackets, "ref" for "[0x".
std::string PictureFileName(const ClientWorld& world, Cid object) {
    std::string name = CidToRef(world, object);
    if (name.starts_with("[0x")) name.replace(0, 3, "ref");
    std::erase(name, ']');
    return name + ".png";
}

}  // namespace

void ShiftAtomIconOffsets(std::span<AtomIcon> icons, PixelPoint xy, PixelPoint wz) {
    for (size_t i = 0; i < icons.size();) {
        AtomIcon& opener = icons[i];
        if (opener.group_open == 0) {
            ShiftIcon(opener, xy, wz);
            ++i;
            continue;
        }
        const size_t end = GroupEnd(icons, i);
        if (opener.appearance_flags & kKeepTogether) {
            // The group is placed by its opener; its members keep their places relative to it.
            ShiftIcon(opener, xy, wz);
        } else {
            AtomIcon& closer = icons[end - 1];
            --opener.group_open;
            --closer.group_close;
            ShiftAtomIconOffsets(icons.subspan(i, end - i), xy, wz);
            ++opener.group_open;
            ++closer.group_close;
        }
        i = end;
    }
}

bool BuildObjectIconList(ClientWorld& world, Cid object, ObjectPictureList& list, bool crop) {
    if (object.kind == CidKind::kTurfIndex) {
        const std::optional<std::array<uint16_t, 3>> at = world.TileOfMapIndex(object.index);
        object = at ? MakeTurfCidForCoords(world, (*at)[0], (*at)[1], (*at)[2]) : Cid::Null();
    }
    ExpansionScope scope{.world = world,
                         .topDown = (world.geometry.format & ~TileGeometry::kNotNativeSize) == TileGeometry::kTopDown,
                         .building = false};
    std::vector<AtomIcon> icons;
    ExpandAtomIcons(scope, object, icons, kExpandHidden, kPictureSight);

    list.world_version = world.server.worldVersion;
    ++world.framesBuilt;
    std::ranges::fill(list.icons, MapIcon());
    list.count = list.total_count = 0;
    list.InitFlags();
    list.ClearMiscData();

    const AtomIcon* own = OwnIcon(icons);
    list.context = PictureContext(world, own ? own->icon_width : world.geometry.iconWidth,
                                  own ? own->icon_height : world.geometry.tileHeight);
    if (own) ShiftAtomIconOffsets(icons, own->offsets.XY(), PixelPoint(own->offsets.w, own->offsets.z));
    AddAtomIconsToList(list, icons, PixelPoint(0, 0), PixelPoint(0, 0), ViewMapping());
    list.total_count = list.count;
    std::vector<MapIcon> scratch;
    SetBounds(list, scratch);
    SortMapIcons(list, scratch);
    GroupPlanes(list, scratch);
    SetParents(list);
    if (crop) return CropToContents(list);
    return FitsPicture(list.context.pixel_width, list.context.pixel_height);
}

void ObjectPictures::ShowGraphics() {
    constexpr auto kGraphics = static_cast<uint8_t>(EffectFlag::kGraphics);
    if (client.effects.supported & kGraphics) return;
    client.effects.supported |= kGraphics;
    // The icons of the looks that came while the client showed no graphics were never asked for; they are in use now.
    client.world.Appearances().ForEach([&](const ClientAppearance& look) {
        if (look.icon != kNoIcon) client.resources.RegisterIcon(look.icon);
    });
    client.world.pendingRequest = true;
}

bool ObjectPictures::IconsMayArrive() const {
    return (client.effects.Effective() & static_cast<uint8_t>(EffectFlag::kGraphics)) != 0;
}

int ObjectPictures::RenderIconsToImage(Cid object, PixBits& out, bool crop) {
    // A client that draws pictures of objects shows graphics, and tells the world so.
    ShowGraphics();
    const bool fits = BuildObjectIconList(client.world, object, list, crop);
    const std::span<const MapIcon> all(list.icons.data(), list.total_count);
    if (std::ranges::any_of(all, [](const MapIcon& entry) { return entry.Has(kIconPending); })) return kIconsPending;
    if (!fits) return kNotDrawn;
    return client.owner.Render_CIO(&list, out) ? kDrawnPicture : kNotDrawn;
}

void ObjectPictures::RenderObjectToPng(Cid object, ClassyCallback* callback) {
    PixBits bits;
    const int drawn = RenderIconsToImage(object, bits, true);
    if (drawn == kIconsPending) {
        waiting.push_back(callback);
        const bool taken = WhenIconsLoad([this, object, callback] {
            std::erase(waiting, callback);
            RenderObjectToPng(object, callback);
        });
        if (taken) return;
        std::erase(waiting, callback);
    }
    const auto answer = [callback](const UrlResourceInfo* info) {
        callback->SetVoidCallbackData(const_cast<UrlResourceInfo*>(info));
        callback->Callback();
    };
    if (drawn != kDrawnPicture) return answer(nullptr);
    const std::optional<IconFileBytes> png = writePixels(IconType::kPng, bits);
    if (!png) return answer(nullptr);
    const std::string name = PictureFileName(client.world, object);
    const std::string path = GetInstanceRscFile(name);
    const std::span<const uint8_t> bytes(png->data(), png->size());
    {
        UniqueFile out = OpenFile(path, "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) return answer(nullptr);
    }
    UniqueFile file = OpenFile(path, "rb");
    if (!file) return answer(nullptr);
    const UrlResourceInfo info{.file = file.get(),
                               .size = static_cast<uint32_t>(bytes.size()),
                               .name = name,
                               .type = kPngResource,
                               .crc = Crc32Update(kCrc32Start, ByteView(bytes.data(), bytes.size())),
                               .resourceId = UrlResourceInfo::kNoResource,
                               .drawn = 1};
    answer(&info);
}

bool ObjectPictures::WhenIconsLoad(std::function<void()> retry) {
    if (clearing || !IconsMayArrive()) return false;
    retries.push_back(std::move(retry));
    return true;
}

void ObjectPictures::IconsArrived() {
    std::vector<std::function<void()>> now = std::exchange(retries, {});
    for (const std::function<void()>& retry : now) retry();
}

void ObjectPictures::Clear() {
    clearing = true;
    retries.clear();
    // Dropped unanswered: their owners are told by the cancellation.
    for (ClassyCallback* callback : std::exchange(waiting, {})) delete callback;
    renderRequests.clear();
    clearing = false;
}

}  // namespace orvak::client
