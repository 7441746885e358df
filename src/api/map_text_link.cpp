/*
 * Implements links over map text as reference-counted nodes in a chain, where each link holds one
 * reference on the next. A link's rectangles are its own, and `bounds` encloses them so that a hit
 * test can pass over a link quickly.
 */
#include "api/map_text_link.h"

#include <algorithm>

namespace orvak::client {

// Copies the rectangles but shares the rest of the chain, which needs a reference of its own.
MapTextLink::MapTextLink(const MapTextLink& other)
    : text(other.text),
      name(other.name),
      target(other.target),
      value1(other.value1),
      value2(other.value2),
      bounds(other.bounds),
      next(other.next) {
    // Points at the slot to fill next, which keeps the order of the rectangles.
    std::unique_ptr<PixelBoundsListItem>* tail = &rectangles;
    for (const PixelBoundsListItem* item = other.rectangles.get(); item; item = item->next.get()) {
        *tail = std::make_unique<PixelBoundsListItem>(item->bounds);
        tail = &(*tail)->next;
    }
    if (next) next->IncRef();
}

MapTextLink::~MapTextLink() {
    // The rectangles go one by one, and so does the rest of the chain as far as nothing else holds it, so that
    // neither a long list nor a long chain recurses.
    while (rectangles) rectangles = std::move(rectangles->next);
    MapTextLink* link = std::exchange(next, nullptr);
    while (link) {
        // fetch_sub returns the count before it, so anything but 1 means that another holder keeps
        // the rest.
        if (link->references.fetch_sub(1, std::memory_order_acq_rel) != 1) break;
        // Detached first, so that the destructor run by delete finds no chain to follow.
        MapTextLink* following = std::exchange(link->next, nullptr);
        delete link;
        link = following;
    }
}

// Takes over the caller's reference on `link` and adds none.
void MapTextLink::SetNext(MapTextLink* link) {
    if (MapTextLink* old = std::exchange(next, link)) old->DecRef();
}

void MapTextLink::Add(PixelBounds rectangle) {
    auto item = std::make_unique<PixelBoundsListItem>(rectangle);
    if (!rectangles) {
        bounds = rectangle;
    } else {
        bounds = {std::min(bounds.x0, rectangle.x0), std::min(bounds.y0, rectangle.y0),
                  std::max(bounds.x1, rectangle.x1), std::max(bounds.y1, rectangle.y1)};
    }
    item->next = std::move(rectangles);
    rectangles = std::move(item);
}

MapTextLink* MapTextLink::HitTest(MapTextLink* first, int16_t x, int16_t y) {
    for (MapTextLink* link = first; link; link = link->next) {
        if (!link->bounds.Contains(x, y)) continue;
        // `bounds` also covers the gaps between rectangles, so a hit in it is not yet a hit on the
        // link.
        for (const PixelBoundsListItem* item = link->rectangles.get(); item; item = item->next.get()) {
            if (item->bounds.Contains(x, y)) return link;
        }
    }
    return nullptr;
}

bool MapTextLink::operator==(const MapTextLink& other) const {
    if (target != other.target || name != other.name || value1 != other.value1 || value2 != other.value2 ||
        bounds != other.bounds) {
        return false;
    }
    const PixelBoundsListItem* a = rectangles.get();
    const PixelBoundsListItem* b = other.rectangles.get();
    for (; a && b; a = a->next.get(), b = b->next.get()) {
        if (a->bounds != b->bounds) return false;
    }
    // Both must have run out together, or one list is longer.
    return !a && !b;
}

void MapTextLink::DecRef() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

MapTextLinkList::MapTextLinkList(MapTextLink* link) : link(link) {
    if (link) link->IncRef();
}

MapTextLinkList::~MapTextLinkList() {
    if (link) link->DecRef();
    // The rest of the list goes node by node.
    while (next) next = std::move(next->next);
}

}  // namespace orvak::client
