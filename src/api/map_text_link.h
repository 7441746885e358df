#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "utils/geometry/bounds.h"
#include "utils/strings/qx_string.h"

// Links inside map text: the front end lays out a piece of map text, makes one `MapTextLink` for each link in it with
// a rectangle for each line fragment that the link covers, chains the links of one text and registers the chain with
// the display list, which keeps it for as long as it keeps the entry. The mouse is then tested against the chain.
// The library stores, compares and releases what the front end puts in them; what the texts and values mean is the
// front end's.

namespace orvak::client {

/// One rectangle of a link, in the list of its link.
struct PixelBoundsListItem {
    explicit PixelBoundsListItem(PixelBounds bounds) : bounds(bounds) {}
    PixelBounds bounds;
    std::unique_ptr<PixelBoundsListItem> next;
};

/// A link in a piece of map text. Counted: made with one reference, freed when the last is released. A link holds one
/// reference on the next link of its chain. References may be taken and released on any thread.
class MapTextLink {
public:
    MapTextLink() = default;
    /// A copy of its own: the same texts and values, its own rectangles, and a reference of its own on the next link.
    MapTextLink(const MapTextLink& other);
    MapTextLink& operator=(const MapTextLink&) = delete;
    ~MapTextLink();

    /// Carried for the front end.
    QXString text;
    /// These two name the link.
    QXString name, target;
    /// Set by the front end.
    int32_t value1 = 0, value2 = 0;
    /// The union of the rectangles; the front end sets it until the first `Add`.
    PixelBounds bounds;

    /// The following link of the same text; the chain holds a reference on it.
    MapTextLink* Next() const { return next; }
    /// Links `link` after this one, taking over the caller's reference; a link that was there before is released.
    void SetNext(MapTextLink* link);

    /// Adds a rectangle: the first becomes the bounds, later ones widen them.
    void Add(PixelBounds rectangle);
    const PixelBoundsListItem* Rectangles() const { return rectangles.get(); }

    /// The first link of the chain that begins with `first` whose rectangles hold the point; null when none does, or
    /// for no chain.
    static MapTextLink* HitTest(MapTextLink* first, int16_t x, int16_t y);
    MapTextLink* HitTest(int16_t x, int16_t y) { return HitTest(this, x, y); }

    /// The same link as laid out again: equal names, values, bounds and rectangles in the same order.
    bool operator==(const MapTextLink& other) const;

    void IncRef() { references.fetch_add(1, std::memory_order_relaxed); }
    /// Frees the link at the last reference.
    void DecRef();
    uint32_t RefCount() const { return references.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> references{1};
    std::unique_ptr<PixelBoundsListItem> rectangles;  ///< The newest first.
    MapTextLink* next = nullptr;
};

/// A list of links that holds a reference on each.
struct MapTextLinkList {
    explicit MapTextLinkList(MapTextLink* link);
    ~MapTextLinkList();
    MapTextLinkList(const MapTextLinkList&) = delete;
    MapTextLinkList& operator=(const MapTextLinkList&) = delete;

    MapTextLink* link = nullptr;
    std::unique_ptr<MapTextLinkList> next;
};

/// The link under the mouse as the front end follows it from frame to frame: nothing while the index is -1.
struct MapTextLinkHover {
    QXString text;
    int32_t index = -1;
};

}  // namespace orvak::client
