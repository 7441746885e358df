#pragma once

#include <optional>
#include <span>
#include <vector>

#include "server/model/map/atom_geometry.h"
#include "server/players/sight/view_queries.h"
#include "utils/geometry/map_view.h"

namespace orvak::server {

struct VisibleTurf {
    TurfId turf;
    Visibilities visibility;
};

/// Who looks, and how far.
struct ViewRequest {
    Value viewer;  ///< A mob or a client brings its own sight; anything else has none.
    std::optional<ViewSize> size;
    bool seesAll = false;
};

/// Sight over the world's turfs. There is one, and a result lasts until the next computation.
class ServerMapView final : public MapView {
public:
    static ServerMapView& Instance();

    /// Nearest first.
    std::span<const VisibleTurf> ComputeViewFrom(const ViewRequest& request, TurfPoint center);

    /// What is visible from any tile of a block on the map; by rising id, unless the block is a single tile.
    std::span<const VisibleTurf> ComputeViewFromBlock(const ViewRequest& request, TileRange block);

    /// Under a cell of the window; null beyond the map.
    Value TurfAt(int column, int row) const;

private:
    TileSight ReadCell(int column, int row) const override;
    void OnVisibleCell(int column, int row, Visibilities visibility) override;

    TurfPoint corner;  ///< The tile under column 0, row 0.
    std::vector<VisibleTurf> visible;
    std::vector<VisibleTurf> merged;
};

}  // namespace orvak::server
