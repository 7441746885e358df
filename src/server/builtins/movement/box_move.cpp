/*
 * Moves a box by comparing the atoms under it before and after. The constructor gathers both sets
 * into one sorted list, `touched`. `Jump` or `Slide` then asks those that are left, asks those
 * that are met, changes the location through the record and tells both groups. Refusals gather in
 * `obstacles` for bumping, and in a slide they also shorten `allowed`. Asking, bumping and telling
 * can run script code, so atoms are kept as record handles and read back at each use.
 */
#include "server/builtins/movement/box_move.h"

#include <algorithm>
#include <cmath>

#include "server/builtins/movement/move_procs.h"
#include "server/model/map/locations.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/map/passability.h"
#include "server/model/world/turfs.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

/// Is entered and exited rather than crossed.
bool IsGround(Value atom) {
    return atom.Is(ValueTag::kTurf) || atom.Is(ValueTag::kArea);
}

// Cuts towards zero, so the result is never longer than the step that was allowed: with 32-pixel
// tiles, 70 becomes 64 and -40 becomes -32.
PixelVector InWholeTiles(PixelVector step) {
    const auto cut = [](float length, float tile) { return std::trunc(SnapToWhole(length) / tile) * tile; };
    return {cut(step.x, TileSize().x), cut(step.y, TileSize().y)};
}

}  // namespace

BoxMove::BoxMove(MoveRecord& record, std::optional<PlacedBox> target)
    : record(record), start(PlacedBox::Of(record.MoverValue())), target(target) {
    if (start) Gather(*start, Touch::kBefore);
    if (target) Gather(*target, Touch::kAfter);
}

bool BoxMove::Jump() {
    if (!AskToLeave()) return false;
    if (!AskToEnter()) {
        BumpObstacles();
        return false;
    }
    if (!Arrive()) return false;
    TellAll(false);
    return true;
}

std::optional<float> BoxMove::Slide() {
    isSlide = true;
    // Both boxes must exist here, as neither optional is checked. `MoveBox` slides only when it
    // has found a start and a target.
    planned = start->OffsetTo(*target);
    const float wholeWay = planned.Length();
    if (!AskToLeave()) return std::nullopt;

    // Cut short, a diagonal step may end on tiles that the whole step would have passed by.
    allowed = ClipAtMapEdges(*start, planned);
    // Taken before the loop, because `Retarget` overwrites `planned`.
    const bool isDiagonal = planned.x != 0 && planned.y != 0;
    bool isBlocked = !AskToEnter();
    // `allowed` is shorter than `planned` after a refusal that lies in the way or at a map edge.
    // Each round takes the shorter step as the new plan and, for a diagonal, asks whatever the new
    // end touches. It ends when a round shortens nothing more, or when the mover is gone.
    while (record.Mover() && !(planned - allowed).IsZero()) {
        isBlocked = true;
        Retarget();
        if (!isDiagonal || allowed.IsZero()) break;
        Gather(*target, Touch::kAfter);
        AskToEnter();
    }

    const bool hasMoved = !(isBlocked && allowed.IsZero()) && Arrive();
    // Bumps come after the arrival, so the obstacles' procs find the mover where it stopped, and
    // before the notices of `TellAll`.
    BumpObstacles();
    if (!hasMoved) return std::nullopt;
    TellAll(isBlocked);
    return isBlocked ? allowed.Length() : wholeWay;
}

// Keeps one entry per atom, sorted by raw value. An atom under both boxes collects `kBefore` and
// `kAfter`, which makes it neither left nor met.
void BoxMove::Note(Value atom, Flags<Touch> touches) {
    // Deleted atoms have turned null wherever they stood, so the order cannot be searched by halves.
    const auto place = std::ranges::find_if(
        touched, [&](const Touched& entry) { return CompareValuesRaw(record[entry.atom], atom) >= 0; });
    if (place != touched.end() && record[place->atom] == atom) {
        place->touches = place->touches | touches;
    } else {
        touched.insert(place, {record.Hold(atom), touches});
    }
}

void BoxMove::Gather(const PlacedBox& box, Touch when) {
    const auto noteMovable = [&](const Movable& other) {
        if (other.self == record.MoverValue()) return;
        // Noted without a test for overlap. The flag keeps it from being asked here, since the
        // turf asks on its behalf, but `TellAll` still tells it.
        if (TurfAnswersFor(other)) return Note(other.self, {when, Touch::kAnsweredByTurf});
        if (box.Overlaps(*PlacedBox::Of(other.self))) Note(other.self, when);
    };
    for (const Value turf : box.CoveredTurfs()) {
        Note(turf, when);
        if (const Value area = GetValueLoc(turf); !area.IsNull()) Note(area, when);
        const TurfExtra* extra = GetTurfExtra(turf.datum);
        if (!extra) continue;
        ForEachInContents(extra->contents, noteMovable);
        for (const Value other : extra->overlaps) noteMovable(*GetMovable(other));
    }
}

bool BoxMove::AskToLeave() {
    // A mover without a box has no `kBefore` entries, so its old location is asked instead.
    if (!start) return record.AskExit(record.OldLoc());
    return std::ranges::all_of(touched, [&](const Touched& entry) {
        if (!entry.IsLeft() || entry.touches.Has(Touch::kAnsweredByTurf)) return true;
        const Value atom = record[entry.atom];
        return IsGround(atom) ? record.AskExit(atom) : record.Ask(FixedName::kUncross, atom);
    });
}

/// Asks all, even after a refusal, so that the nearest obstacle is found.
bool BoxMove::AskToEnter() {
    if (!target) {
        if (record.AskEnter(record.NewLoc())) return true;
        Refused(record.NewLoc());
        return false;
    }

    bool isAllowed = true;
    for (Touched& entry : touched) {
        if (!entry.IsMet() || entry.touches.Has(Touch::kAnsweredByTurf) || entry.touches.Has(Touch::kAsked)) continue;
        // Set before the call, so that the further rounds of a slide do not ask the same atom
        // twice.
        entry.touches.Set(Touch::kAsked);
        const Value atom = record[entry.atom];
        if (atom == record.OldArea()) continue;
        if (IsGround(atom) ? record.AskEnter(atom) : record.Ask(FixedName::kCross, atom)) continue;
        isAllowed = false;
        Refused(record[entry.atom]);
    }
    return isAllowed;
}

void BoxMove::Refused(Value atom) {
    const bool isArea = atom.Is(ValueTag::kArea);
    // In a slide a refusal counts only if the atom lies in the path. The test itself shortens
    // `allowed` to the point of contact.
    if (isSlide && !(isArea ? StopsAtArea(atom) : StopsAt(atom))) return;
    if (!isSlide && isArea && WorldVersion() < kBumpsAreasVersion) return;

    // A refusing turf is replaced by what `FirstDenseAt` finds there. The same obstacle can thus
    // come up twice, and the check below keeps it from being bumped twice.
    const Value obstacle = atom.Is(ValueTag::kTurf) || !target ? FirstDenseAt(atom) : atom;
    const bool isKnown = std::ranges::any_of(obstacles, [&](auto known) { return record[known] == obstacle; });
    if (!isKnown) obstacles.push_back(record.Hold(obstacle));
}

bool BoxMove::StopsAt(Value atom) {
    const std::optional<PlacedBox> box = PlacedBox::Of(atom);
    return box && SweepBoxes(*start, *box, planned, allowed) != Contact::kNone;
}

bool BoxMove::StopsAtArea(Value area) {
    bool stops = false;
    for (const Touched& entry : touched) {
        const Value atom = record[entry.atom];
        // Uses `|=` and no early return, because each turf of the area may shorten `allowed`
        // further.
        if (atom.Is(ValueTag::kTurf) && GetValueLoc(atom) == area) stops |= StopsAt(atom);
    }
    return stops;
}

/// Makes the allowed part of the step the whole of it.
void BoxMove::Retarget() {
    if (IsTileMover(*record.Mover())) allowed = InWholeTiles(allowed);
    planned = allowed;
    target = PlacedBox{start->tile, start->corner + allowed, start->size}.Normalised();
    // The record has to follow the shortened box, which may end on another turf than the one first
    // aimed at.
    record.Redirect(GetTurfAt(target->tile));
}

bool BoxMove::Arrive() {
    if (!record.Arrive() || !record.Mover()) return false;
    const SimpleBounds bounds = record.Mover()->bounds;
    // Undoes the sum made in `TargetBox`: a corner at 20 with bounds that begin at 4 gives a step
    // of 16. Off the map the step is zero.
    const PixelVector step =
        target ? target->corner - PixelVector{1.0f * bounds.pos.x, 1.0f * bounds.pos.y} : PixelVector();
    SetMovableStepXY(record.MoverValue(), step.x, step.y);
    return true;
}

void BoxMove::BumpObstacles() {
    // Highest value first, the reverse of the order in which atoms are asked and told.
    std::ranges::sort(obstacles, [&](auto a, auto b) { return CompareValuesRaw(record[a], record[b]) > 0; });
    for (const MoveRecord::Handle obstacle : obstacles) record.Bump(record[obstacle]);
}

bool BoxMove::MoverOverlaps(Value atom) const {
    const std::optional<PlacedBox> box = PlacedBox::Of(record.MoverValue());
    if (!box) return false;
    if (atom.Is(ValueTag::kArea)) {
        return std::ranges::any_of(box->CoveredTurfs(), [&](Value turf) { return GetValueLoc(turf) == atom; });
    }
    const std::optional<PlacedBox> other = PlacedBox::Of(atom);
    return other && box->Overlaps(*other);
}

void BoxMove::TellAll(bool isPartial) {
    if (!start) record.TellOldLoc();
    for (const Touched& entry : touched) {
        const Value atom = record[entry.atom];
        // The flags describe the boxes that were aimed at. After a partial slide the mover's real
        // box decides: what it still overlaps has not been left, and below, what it did not reach
        // has not been met.
        if (!entry.IsLeft() || atom == record.NewArea() || (isPartial && MoverOverlaps(atom))) continue;
        IsGround(atom) ? record.TellExited(atom) : record.Tell(FixedName::kUncrossed, atom);
    }

    if (!target) record.TellNewLoc();
    for (const Touched& entry : touched) {
        const Value atom = record[entry.atom];
        if (!entry.IsMet() || atom == record.OldArea() || (isPartial && !MoverOverlaps(atom))) continue;
        IsGround(atom) ? record.TellEntered(atom) : record.Tell(FixedName::kCrossed, atom);
    }
}

}  // namespace orvak::server
