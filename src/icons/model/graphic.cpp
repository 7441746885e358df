/*
 * Manages the grid of one state. Each frame carries its own place, which resize and sort use to
 * put it where it belongs, so `cells` always has to start with the full grid.
 */
#include "icons/model/graphic.h"

#include <algorithm>
#include <tuple>

namespace orvak {

QXGraphic::QXGraphic(int dirs, int frames, StateFlags flags, int loop, const PixBitsShared& blank)
    : flags(flags), loop(loop) {
    resize(dirs, frames, true, blank);
}

void QXGraphic::SetFrame(int frame, int dir, QXFrame source) {
    source.frame = frame;
    source.dir = dir;
    At(frame, dir) = std::move(source);
}

void QXGraphic::resize(int dirs, int frames, bool trim, const PixBitsShared& blank) {
    // Going from 4 directions to 1 without `trim` puts the other three behind the grid. A later
    // resize to 4 finds them in `old` and moves them back over the blanks.
    if (dirs == dirCount && frames == frameCount) return;
    std::vector<QXFrame> old = std::exchange(cells, {});
    dirCount = std::max(dirs, 0);
    frameCount = std::max(frames, 0);
    cells.reserve(static_cast<size_t>(CellCount()));
    for (int cell = 0; cell < CellCount(); ++cell) cells.emplace_back(cell % dirCount, cell / dirCount, 1.0f, blank);

    for (QXFrame& kept : old) {
        if (kept.frame >= 0 && kept.frame < frameCount && kept.dir >= 0 && kept.dir < dirCount) {
            At(kept.frame, kept.dir) = std::move(kept);
        } else if (!trim) {
            cells.push_back(std::move(kept));
        }
    }
}

int QXGraphic::sort() {
    std::ranges::stable_sort(cells, {}, [this](const QXFrame& cell) {
        // The first value is false inside the grid, so frames kept aside sort behind it, whatever
        // their place.
        return std::tuple(cell.frame >= frameCount || cell.dir >= dirCount, cell.frame, cell.dir);
    });
    return CellCount();
}

bool QXGraphic::operator==(const QXGraphic& other) const {
    return dirCount == other.dirCount && frameCount == other.frameCount && flags == other.flags && loop == other.loop &&
           name == other.name && std::ranges::equal(Frames(), other.Frames());
}

}  // namespace orvak
