/*
 * Copies the first state of one icon into a place in another, growing or adding states as needed.
 * `Insertion::Run` makes the sizes agree, finds or appends the group to write to, settles the
 * delay, then enlarges the group and copies the frames. A group is a base state with the tile
 * states that follow it. The size step comes first because it may find a single tile state as the
 * target, which changes how the later steps choose their group and source. The result also counts
 * a rescaling as a change.
 */
#include <algorithm>
#include <cmath>

#include "icons/model/big_icons.h"
#include "icons/model/icon_directions.h"
#include "icons/operations/geometry_operations.h"
#include "icons/operations/state_operations.h"

namespace orvak {
namespace {

/// How far beyond a state's last frame one may be inserted.
constexpr int kLargestFrameGap = 16;

// Made for one `Run`, which alters `delay` and `tileTarget`. It holds references and a view of the
// name, so the arguments must outlive it.
class Insertion {
public:
    Insertion(QXIcon& icon, const QXIcon& other, const IconSelection& place, float delay)
        : icon(icon), other(other), place(place), name(place.state.value_or("")), delay(delay) {}

    bool Run();

private:
    bool MatchSizes();
    std::optional<int> FindBase() const;
    int AppendGroup();
    float DefaultDelay(const QXGraphic& state) const;
    bool InsertIntoGroup(int base);
    void CopyFrames(QXGraphic& state, const QXGraphic& source) const;
    const QXFrame* SourceOf(const QXGraphic& source, int frame, int dir) const;
    int DirsAfter(const QXGraphic& state, const QXGraphic& source) const;
    int FramesAfter(const QXGraphic& state, const QXGraphic& source) const;
    bool HasRoomFor(int64_t cellsInEachState) const;
    // Member n is paired with state n of the other icon, or with its last: member 5 of a group
    // takes state 2 if there are only three. A tile target always takes state 0.
    const QXGraphic& SourceState(int member) const {
        return other.State(tileTarget ? 0 : std::min(member, other.StateCount() - 1));
    }
    PixBitsShared Blank() const { return {icon.tileWidth(), icon.tileHeight()}; }

    QXIcon& icon;
    const QXIcon& other;
    const IconSelection& place;
    std::string_view name;
    float delay;
    std::optional<int> tileTarget;  ///< The one tile state that gets the frames, if the name is of one.
    bool isRescaled = false;
};

bool Insertion::Run() {
    if (!MatchSizes()) return false;
    std::optional<int> base = FindBase();
    if (!base) {
        // Asked before anything is appended, so that a refusal here adds no group. The icon may
        // have been scaled by then, hence the result.
        if (!HasRoomFor(DirCountForIndex(place.dir))) return isRescaled;
        base = AppendGroup();
    }
    // Read before the group is enlarged, while the neighbouring frame is still the state's own.
    // When all frames are meant, a delay of 0 stays and the copies keep theirs.
    if (delay == 0 && place.frame >= 0) delay = DefaultDelay(icon.State(tileTarget.value_or(*base)));
    return InsertIntoGroup(*base) || isRescaled;
}

bool Insertion::MatchSizes() {
    // An icon without states takes on the size and kind of the other, so the comparison below
    // holds and nothing is scaled.
    if (icon.StateCount() == 0) {
        icon.type = IconType::kNative;
        icon.isNative = other.isNative;
        icon.width = other.width;
        icon.height = other.height;
    }
    if (icon.fullWidth() == other.fullWidth() && icon.fullHeight() == other.fullHeight()) return true;
    // A source of a single tile can replace one named tile of a big icon, in which case the icon
    // must keep its size.
    if (!icon.isNative && !other.isNative && other.numTiles() == 1 && place.state) {
        const auto tile = std::ranges::find_if(
            icon.States(), [&](const QXGraphic& state) { return state.IsTilePart() && state.name == name; });
        if (tile != icon.States().end()) tileTarget = static_cast<int>(tile - icon.States().begin());
    }
    // Scaling is for when there is no tile target. If that fails too, the insertion is given up.
    isRescaled = !tileTarget && scaleIcon(icon, other.fullWidth(), other.fullHeight());
    return tileTarget || isRescaled;
}

std::optional<int> Insertion::FindBase() const {
    if (tileTarget) {
        // Walks back from the tile to the nearest state that is not one, which is the base of its
        // group.
        int base = *tileTarget;
        while (base > 0 && icon.State(base).IsTilePart()) --base;
        return base;
    }
    for (int position = 0; position < icon.StateCount(); ++position) {
        const QXGraphic& state = icon.State(position);
        // A `moving` of -1 counts as movement, as it does in `AppendGroup`, so a group appended
        // once is found again by the same place.
        if (!state.IsTilePart() && state.name == name && state.IsMoving() == (place.moving != 0)) return position;
    }
    return std::nullopt;
}

int Insertion::AppendGroup() {
    const int base = icon.StateCount();
    // Frame 3 needs four frames, while a negative one starts with a single frame.
    const int frames = place.frame >= 0 && place.frame < kLargestFrameGap ? place.frame + 1 : 1;
    for (int member = 0; member <= icon.TileStateCount(); ++member) {
        QXGraphic state(DirCountForIndex(place.dir), frames, SourceState(member).flags, SourceState(member).loop,
                        Blank());
        // The flags came from the source, so these two are set again from the place and from the
        // position in the group.
        state.flags.Set(StateFlag::kMovement, place.moving != 0);
        state.flags.Set(StateFlag::kTilePart, member > 0);
        state.name = member == 0 ? std::string(name) : TileStateName(name, member - 1, icon.widthInTiles());
        icon.insert(std::move(state));
    }
    return base;
}

/// That of the frame before the place, or for the first frame that of the second.
float Insertion::DefaultDelay(const QXGraphic& state) const {
    // Frame 3 of five looks at frame 2, and frame 9 of five at the last, frame 4. Where there is
    // no such frame the delay is 1.
    const int neighbour = place.frame == 0 ? 1 : std::min(place.frame, state.FrameCount()) - 1;
    return state.CellCount() > 0 && neighbour < state.FrameCount() ? state.At(neighbour, 0).delay : 1;
}

bool Insertion::InsertIntoGroup(int base) {
    const QXGraphic& first = icon.State(base);
    // A state of four frames accepts frame 19 at most; frame 20 is refused.
    if (place.frame >= first.FrameCount() + kLargestFrameGap) return false;
    // Only the growth is counted: going from 4 directions by 1 frame to 4 by 3 adds 12 - 4 = 8
    // cells. The product is taken in 64 bits so that it cannot overflow.
    if (!HasRoomFor(int64_t{DirsAfter(first, SourceState(0))} * FramesAfter(first, SourceState(0)) - first.CellCount()))
        return false;

    for (int member = 0; member <= icon.TileStateCount() && base + member < icon.StateCount(); ++member) {
        QXGraphic& state = icon.State(base + member);
        const QXGraphic& source = SourceState(member);
        if (delay != 0) state.flags.Set(StateFlag::kRewind, delay < 0);
        delay = std::fabs(delay);
        // Each member is enlarged, even when a single tile gets the frames, so that the states of
        // a group grow together.
        state.resize(DirsAfter(state, source), FramesAfter(state, source), true, Blank());
        // Without a tile target the comparison holds for each member; with one, just for that
        // state. An empty source is kept out because `SourceOf` divides by its frame count.
        if (source.CellCount() > 0 && tileTarget.value_or(base + member) == base + member) CopyFrames(state, source);
    }
    return true;
}

void Insertion::CopyFrames(QXGraphic& state, const QXGraphic& source) const {
    for (const QXFrame& target : state.Frames()) {
        const bool isSelected =
            (place.frame < 0 || place.frame == target.frame) && (place.dir < 0 || place.dir == target.dir);
        const QXFrame* copied = isSelected ? SourceOf(source, target.frame, target.dir) : nullptr;
        if (!copied) continue;
        state.SetFrame(target.frame, target.dir, *copied);
        // Comes after `SetFrame`, which writes the whole cell. A delay of 0 leaves what was
        // copied.
        if (delay != 0) state.At(target.frame, target.dir).delay = delay;
    }
}

/// Null when this place keeps what it has.
const QXFrame* Insertion::SourceOf(const QXGraphic& source, int frame, int dir) const {
    const int dirs = source.DirCount();
    const int frames = source.FrameCount();
    // When all frames of one direction are filled, the source repeats: with three frames, target
    // frame 4 takes frame 1. A chosen frame or direction that the source lacks falls back to its
    // first.
    if (place.dir >= 0) return &source.At(place.frame < 0 || frame < frames ? frame % frames : 0, dir < dirs ? dir : 0);
    // A single direction or frame fills them all; several fill only their own places.
    const int sourceDir = dirs == 1 ? 0 : dir;
    // For a chosen frame the source's first is used. Otherwise a source of two frames fills frames
    // 0 and 1 of five, and the other three stay.
    const int sourceFrame = frames == 1 || place.frame >= 0 ? 0 : frame;
    return sourceDir < dirs && sourceFrame < frames ? &source.At(sourceFrame, sourceDir) : nullptr;
}

// Never fewer than the state has, so no existing direction is lost.
int Insertion::DirsAfter(const QXGraphic& state, const QXGraphic& source) const {
    if (place.dir < 0) return std::max(state.DirCount(), source.DirCount());
    return place.dir < state.DirCount() ? state.DirCount() : DirCountForIndex(place.dir);
}

int Insertion::FramesAfter(const QXGraphic& state, const QXGraphic& source) const {
    // Choosing frame 6 of a state with four makes seven; a frame within the state leaves the count
    // alone.
    return std::max(state.FrameCount(), place.frame < 0 ? source.FrameCount() : place.frame + 1);
}

// Each group has a base and its tile states, so with 10 cells, 4 more and 4 tile states the total
// is (10 + 4) * 5 = 70.
bool Insertion::HasRoomFor(int64_t cellsInEachState) const {
    return FitsInIcon(icon.tileWidth(), icon.tileHeight(),
                      (icon.BaseFrameCount() + cellsInEachState) * (icon.TileStateCount() + 1));
}

}  // namespace

bool insertIcon(QXIcon& icon, const QXIcon& other, const IconSelection& place, float delay) {
    // The icon is changed while the other is read, so inserting an icon into itself works from a
    // copy. The copy has its own address, so this happens once.
    if (&icon == &other) return insertIcon(icon, QXIcon(other), place, delay);
    // `SourceState` relies on there being at least one state.
    return other.StateCount() > 0 && Insertion(icon, other, place, delay).Run();
}

}  // namespace orvak
