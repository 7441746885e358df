#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "api/map_icons.h"
#include "client/display/expansion/atom_expansion.h"
#include "icons/model/pix_bits.h"
#include "utils/containers/cid.h"
#include "utils/geometry/points.h"
#include "utils/scheduling/classy_callback.h"

// Pictures of single objects: an object with all that its picture holds (underlays, overlays, images, visual
// contents) is expanded into a display list of its own, which is drawn into a bitmap, for the world that asks for an
// object's picture and for the front end's interface, which names objects by their references.

namespace orvak::client {

class ZalkClientCore;

/// The display list of one object's picture, which the front end draws.
using ObjectPictureList = MapIconListEx;

/// Takes the offsets (x, y) and (w, z) off every icon, but for the members of a KEEP_TOGETHER group beyond the one
/// that opens it: they stay where they are relative to it.
void ShiftAtomIconOffsets(std::span<AtomIcon> icons, PixelPoint xy, PixelPoint wz);

/// Fills `list` afresh with the object's picture: its own icon at the list's origin and the rest where they lie
/// relative to it. With `crop` the image grows to hold whatever reaches beyond the object's own icon. False when the
/// picture is larger than any that is drawn (4096 pixels a side): the list then holds it uncropped.
[[nodiscard]] bool BuildObjectIconList(ClientWorld& world, Cid object, ObjectPictureList& list, bool crop);

/// The pictures that the client draws of objects, and the requests that wait for icons to load. Client thread only.
class ObjectPictures {
public:
    explicit ObjectPictures(ZalkClientCore& client) : client(client) {}
    ~ObjectPictures() { Clear(); }
    ObjectPictures(const ObjectPictures&) = delete;
    ObjectPictures& operator=(const ObjectPictures&) = delete;

    enum Drawn : int { kIconsPending = -1, kNotDrawn = 0, kDrawnPicture = 1 };
    /// The object drawn into `out` by the front end's `Render_CIO`. `kIconsPending` while some icon of the picture
    /// is not loaded: the caller asks again once it is. `kNotDrawn`, and no call, for a picture past the largest.
    int RenderIconsToImage(Cid object, PixBits& out, bool crop);

    /// Answers the callback with a PNG file of the object's picture in the instance's resource folder, once its
    /// icons are loaded; with nothing when it cannot be drawn or written.
    void RenderObjectToPng(Cid object, ClassyCallback* callback);
    /// Runs `retry` once the icons that a picture waits for have loaded; false when no retry is taken now, or when
    /// no icon is fetched because the player turned graphics off.
    bool WhenIconsLoad(std::function<void()> retry);
    /// A picture's icon may have loaded: every waiting picture is tried again.
    void IconsArrived();
    /// The world's requests for pictures that are not answered yet, by their ids.
    void BeginRender(uint32_t request) { renderRequests.insert(request); }
    bool IsRenderPending(uint32_t request) const { return renderRequests.contains(request); }
    void EndRender(uint32_t request) { renderRequests.erase(request); }
    /// The waiting pictures are dropped, their callbacks cancelled, and the world's requests forgotten.
    void Clear();

    ObjectPictureList& List() { return list; }

private:
    /// Turns graphics on for the front end that draws a picture, and asks for the icons of the looks known already.
    void ShowGraphics();
    bool IconsMayArrive() const;

    ZalkClientCore& client;
    ObjectPictureList list;
    std::vector<std::function<void()>> retries;
    std::vector<ClassyCallback*> waiting;
    std::set<uint32_t> renderRequests;
    bool clearing = false;
};

}  // namespace orvak::client
