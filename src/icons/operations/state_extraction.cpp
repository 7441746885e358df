/*
 * Cuts an icon down to a chosen state, direction, frame or kind of movement. `extractIcon` first
 * looks up the name, then takes the states out of the icon and shows them in order to one
 * `StateFilter`. The filter remembers its last decision, so that tile states share the fate of the
 * base state before them. What stays is trimmed in place and handed back to the icon.
 */
#include <algorithm>
#include <vector>

#include "icons/model/big_icons.h"
#include "icons/operations/state_operations.h"

namespace orvak {
namespace {

/// False when the state has no such direction or frame.
bool KeepSelectedFrames(QXGraphic& state, const IconSelection& selection) {
    if (selection.dir >= state.DirCount() || selection.frame >= state.FrameCount()) return false;
    const int dirs = selection.dir < 0 ? state.DirCount() : 1;
    const int frames = selection.frame < 0 ? state.FrameCount() : 1;
    for (int frame = 0; frame < frames; ++frame) {
        for (int dir = 0; dir < dirs; ++dir) {
            // With direction 2 selected, cell (0, 0) takes (0, 2) and (1, 0) takes (1, 2). A
            // source never lies before its target, so no cell is overwritten before it has been
            // read.
            state.SetFrame(frame, dir, state.At(std::max(frame, selection.frame), std::max(dir, selection.dir)));
        }
    }
    // Has to follow the copying, which reads cells outside the new shape.
    state.resize(dirs, frames);
    return true;
}

/// Is shown the states in order, and says which stay.
class StateFilter {
public:
    StateFilter(const IconSelection& selection, bool wantsTile, int widthInTiles)
        : selection(selection), wantsTile(wantsTile), widthInTiles(std::max(widthInTiles, 1)) {}

    /// Also gives a state that stays its new shape, name and flags.
    bool Keep(QXGraphic& state) {
        const bool followsBase = state.IsTilePart() && !wantsTile;
        const bool hasMovement = selection.moving < 0 || state.IsMoving() == (selection.moving != 0);
        // A tile state passes only if the state before it did, so one that is dropped takes the
        // rest of its group along. The trimming comes last because it alters the state.
        keptLast =
            hasMovement && (followsBase ? keptLast : HasWantedName(state)) && KeepSelectedFrames(state, selection);
        if (!keptLast) return false;

        if (!followsBase) {
            hasKept[state.IsMoving()] = true;
            nextTile = 0;
            state.flags.Clear(StateFlag::kTilePart);
        }
        // The base becomes nameless, and its tiles are numbered anew from 0.
        if (selection.state) state.name = followsBase ? TileStateName("", nextTile++, widthInTiles) : "";
        if (selection.moving >= 0) state.flags.Clear(StateFlag::kMovement);
        return true;
    }

private:
    /// A name picks one state that is for movement and one that is not.
    bool HasWantedName(const QXGraphic& state) const {
        return !selection.state || (state.name == *selection.state && !hasKept[state.IsMoving()]);
    }

    const IconSelection& selection;
    bool wantsTile;
    int widthInTiles;
    bool keptLast = false;
    bool hasKept[2] = {};
    int nextTile = 0;
};

}  // namespace

bool extractIcon(QXIcon& icon, const IconSelection& selection) {
    if (selection.IsEverything()) return false;
    bool wantsTile = false;
    if (selection.state) {
        // Looked up before the states are taken, so that an unknown name leaves the icon
        // untouched.
        const auto named = std::ranges::find(icon.States(), *selection.state, &QXGraphic::name);
        if (named == icon.States().end()) return false;
        wantsTile = !icon.isNative && named->IsTilePart();
    }

    StateFilter filter(selection, wantsTile, icon.widthInTiles());
    std::vector<QXGraphic> kept;
    for (QXGraphic& state : icon.TakeStates()) {
        if (filter.Keep(state)) kept.push_back(std::move(state));
    }
    icon.SetStates(std::move(kept));
    icon.type = IconType::kNative;
    // A single tile was asked for by name, so the icon shrinks to the size of one tile.
    if (wantsTile) {
        icon.width = icon.tileWidth();
        icon.height = icon.tileHeight();
    }
    return true;
}

}  // namespace orvak
