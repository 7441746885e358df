#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "icons/model/frame.h"
#include "utils/containers/flags.h"

namespace orvak {

enum class StateFlag : uint8_t {
    kRewind = 1,
    kMovement = 2,
    kTilePart = 4,  ///< It holds one tile of the nearest state before it that does not.
};
using StateFlags = Flags<StateFlag>;

/// One state of an icon: a full grid of frames by directions.
class QXGraphic {
public:
    QXGraphic() = default;
    /// Every frame starts as `blank`.
    QXGraphic(int dirs, int frames, StateFlags flags = {}, int loop = 0, const PixBitsShared& blank = {});

    int DirCount() const { return dirCount; }
    int FrameCount() const { return frameCount; }
    int CellCount() const { return dirCount * frameCount; }

    /// Frame by frame, with the directions inner.
    std::span<QXFrame> Frames() { return std::span(cells).first(static_cast<size_t>(CellCount())); }
    std::span<const QXFrame> Frames() const { return std::span(cells).first(static_cast<size_t>(CellCount())); }
    QXFrame& At(int frame, int dir) { return cells[static_cast<size_t>(frame * dirCount + dir)]; }
    const QXFrame& At(int frame, int dir) const { return cells[static_cast<size_t>(frame * dirCount + dir)]; }

    /// Puts a copy of a frame, which may be one of its own, at this place.
    void SetFrame(int frame, int dir, QXFrame source);

    /// New places get `blank`. Without `trim`, frames that no longer fit are kept aside and return when it grows again.
    void resize(int dirs, int frames, bool trim = true, const PixBitsShared& blank = {});

    /// Restores the order after frames have been given each other's places. Gives the number of frames in the grid.
    int sort();

    bool IsMoving() const { return flags.Has(StateFlag::kMovement); }
    bool IsTilePart() const { return flags.Has(StateFlag::kTilePart); }

    /// All but the index.
    bool operator==(const QXGraphic& other) const;

    std::string name;
    StateFlags flags;
    int loop = 0;    ///< 0 is for ever.
    int index = -1;  ///< Its place in its icon.

private:
    friend class QXIcon;

    std::vector<QXFrame> cells;  ///< The grid, then those kept aside.
    int dirCount = 0;
    int frameCount = 0;
};

}  // namespace orvak
