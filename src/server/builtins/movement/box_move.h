#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/builtins/movement/move_record.h"
#include "server/builtins/movement/placed_box.h"

namespace orvak::server {

/// Worlds from this version on also bump the area that refuses them.
inline constexpr uint32_t kBumpsAreasVersion = 511;

/// Moves a bounding box once. All that it leaves or comes to overlap is asked first and told afterwards, in the order
/// of values: turfs, objs, mobs, areas.
class BoxMove {
public:
    /// `target` is the mover's box on the record's destination, if that is a turf.
    BoxMove(MoveRecord& record, std::optional<PlacedBox> target);

    /// All the way or not at all, whatever lies between.
    bool Jump();

    /// As far as it gets, by a step that is no longer than the box. Nothing when it does not move.
    std::optional<float> Slide();

private:
    enum class Touch : uint8_t {
        kBefore = 0x1,
        kAfter = 0x2,
        kAnsweredByTurf = 0x4,
        kAsked = 0x8,
    };

    struct Touched {
        MoveRecord::Handle atom;
        Flags<Touch> touches;

        bool IsLeft() const { return touches.Has(Touch::kBefore) && !touches.Has(Touch::kAfter); }
        bool IsMet() const { return touches.Has(Touch::kAfter) && !touches.Has(Touch::kBefore); }
    };

    void Note(Value atom, Flags<Touch> touches);
    void Gather(const PlacedBox& box, Touch when);

    bool AskToLeave();
    bool AskToEnter();
    void Refused(Value atom);
    bool StopsAt(Value atom);
    bool StopsAtArea(Value area);
    void Retarget();

    bool Arrive();
    void BumpObstacles();
    bool MoverOverlaps(Value atom) const;
    void TellAll(bool isPartial);

    MoveRecord& record;
    std::optional<PlacedBox> start;
    std::optional<PlacedBox> target;
    std::vector<Touched> touched;
    std::vector<MoveRecord::Handle> obstacles;

    bool isSlide = false;
    PixelVector planned;
    PixelVector allowed;
};

}  // namespace orvak::server
