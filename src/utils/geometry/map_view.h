#pragma once

#include <cstdint>
#include <vector>

#include "utils/containers/flags.h"

namespace orvak {

enum class Visibility : uint8_t {
    kSeen = 0x1,
    kInLineOfSight = 0x2,  ///< Lit or not.
    kInfrared = 0x4,
};

using Visibilities = Flags<Visibility>;

/// What a tile does to sight.
struct TileSight {
    uint8_t light = 0;
    uint8_t infrared = 0;
    bool isAreaLit = false;
    bool isTransparent = false;
};

struct ViewSettings {
    // The tile at the window's center.
    int x = 0;
    int y = 0;
    int z = 0;

    int width = 0;
    int height = 0;

    // Where the eye is, from the window's center.
    int offsetX = 0;
    int offsetY = 0;

    uint8_t viewerLight = 0;
    bool seesAll = false;
    bool isBlind = false;
    bool seesInfrared = false;
    bool seesThrough = false;
    bool fillsCorners = false;  ///< Shows the walls that join walls in sight.

    friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

/// Which tiles of a window on the map a viewer sees: line of sight, light, infrared. It knows nothing of the world; a
/// derived class describes the tiles and receives the visible ones. Columns and rows count from 1.
class MapView {
public:
    virtual ~MapView() = default;

    void SetParams(const ViewSettings& wanted);
    const ViewSettings& Settings() const { return settings; }

    /// False when the last result still holds, which is known only for a viewer that sees all or nothing.
    bool Compute();

    /// Computes a view that shows nothing.
    void Blank();

    /// Calls `OnVisibleCell` ring by ring from the eye; within a ring by column, and then by row.
    void EnumerateVisible();

    /// For a cell of the window.
    Visibilities VisibilityAt(int column, int row) const { return VisibilityOf(cells[IndexOf(column, row)]); }

protected:
    virtual TileSight ReadCell(int column, int row) const = 0;
    virtual void OnVisibleCell(int column, int row, Visibilities visibility) = 0;

private:
    /// Marks an opaque cell that sight reaches. A transparent one is marked with its distance.
    static constexpr int16_t kWall = -1;

    struct Cell : TileSight {
        int16_t sight = 0;
        int16_t lineOfSight = 0;
    };

    /// A cell of the window, and how far it is from the eye.
    struct Place {
        uint32_t index;
        int16_t column;
        int16_t row;
        int16_t ring;   ///< The larger of the distances along the two axes.
        int16_t steps;  ///< Their sum.
    };

    static Visibilities VisibilityOf(const Cell& cell);

    uint32_t IndexOf(int column, int row) const { return static_cast<uint32_t>(column * stride + row); }
    int EyeColumn() const { return settings.width / 2 + 1 + settings.offsetX; }
    int EyeRow() const { return settings.height / 2 + 1 + settings.offsetY; }

    template <typename Test>
    bool AnyNeighbor(const Cell& cell, Test test) const;
    template <typename Visit>
    void ForEachCell(Visit visit);
    template <typename Test>
    void RevealWalls(Test isCorner);

    void ComputeDistances();
    uint8_t ReadCells();
    void TraceSight();
    void SpreadLight(uint8_t brightest);
    bool Illuminate(Cell& cell) const;
    void ApplyDarkness();
    void FillCorners();

    ViewSettings settings;
    bool hasChanged = true;

    /// Column by column, with a border around the window so that each of its cells has eight neighbors.
    std::vector<Cell> cells;
    int stride = 0;

    std::vector<Place> byRing;
    std::vector<Place> bySteps;
    std::vector<Cell*> corners;
};

}  // namespace orvak
