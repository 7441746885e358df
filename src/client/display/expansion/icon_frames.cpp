/*
 * Picks the icon handle that an atom shows at one moment, with its size. BuildAtomIcon looks up
 * the icon state first; a lookup that names a movie goes on to PickIconFrame, which chooses the
 * frame by time and movement and then the handle by direction. Failures come back as kNoFrame at
 * the source's default icon size, with a pending flag that tells a caller whether the answer may
 * still change.
 */
#include "client/display/expansion/icon_frames.h"

namespace orvak::client {

namespace {

FrameResult NoFrame(const FrameSource& source, bool pending) {
    return {.icon = kNoFrame, .width = source.iconWidth, .height = source.iconHeight, .pending = pending};
}

/// The frame number that a movie shows for the atom at this moment.
uint32_t DueFrame(const IconMovie& movie, bool moving, bool sharedClock, float elapsed) {
    if (movie.movement && !moving) return 0;
    if (movie.FrameCount() <= 1) return movie.currentFrame;
    // A finite movie ignores the shared clock: with 3 loops of duration 4 it ends once elapsed
    // reaches 12, then holds its first or last frame.
    if (movie.loops != 0) {
        if (elapsed >= static_cast<float>(movie.loops) * movie.totalDuration) {
            return movie.rewind ? 0 : movie.FrameCount() - 1;
        }
    } else if (sharedClock) {
        return movie.currentFrame;
    }
    // What has not started yet shows its first frame.
    if (elapsed <= 0) return 0;
    uint32_t frame = 0;
    StepMovieFrame(movie, frame, elapsed);
    return frame;
}

}  // namespace

FrameResult PickIconFrame(const FrameSource& source, FrameResult result, uint16_t movieId, uint8_t dir, uint8_t dir4,
                          bool moving, bool sharedClock, float elapsed) {
    const IconMovie* movie = source.animations.GetIconMovie(movieId);
    if (!movie) return NoFrame(source, true);
    const uint32_t frame = DueFrame(*movie, moving, sharedClock, elapsed);
    // Also catches a movie without frames, for which DueFrame can return 0.
    if (frame >= movie->FrameCount()) return NoFrame(source, true);
    const int column = DirToIndex(movie->dirCount, dir4, dir, source.viewDir);
    result.icon = movie->frames[frame].handles[static_cast<size_t>(column)];
    return result;
}

FrameResult BuildAtomIcon(const FrameSource& source, uint32_t icon, uint8_t dir, uint8_t dir4, std::string_view state,
                          bool moving, bool hasOwnIcon, bool sharedClock, float elapsed) {
    // An icon that no resource holds yet is as good as one that is still loading.
    std::optional<IconResourceInfo> info;
    // No icon leaves `info` empty, while an unknown one gets a default record, so the lookup can
    // tell them apart.
    if (icon != kNoFrame) info = source.Find(icon).value_or(IconResourceInfo{});
    const IconStateLookup lookup = FindIconState(source.animations, info, state, moving, hasOwnIcon);
    if (!lookup.found) return NoFrame(source, lookup.pending);
    if (source.iconUsed && *source.iconUsed && info && info->loaded) (*source.iconUsed)(icon);
    FrameResult result{.icon = lookup.frame, .pending = lookup.pending};
    result.width = info->width ? info->width : source.iconWidth;
    result.height = info->height ? info->height : source.iconHeight;
    // With neither a frame nor a movie there is nothing to measure, so the resource's size gives
    // way to the default.
    if (lookup.frame == kNoFrame && lookup.movie == kNoTable) {
        result.width = source.iconWidth;
        result.height = source.iconHeight;
    }
    if (lookup.movie == kNoTable) return result;
    return PickIconFrame(source, result, lookup.movie, dir, dir4, moving, sharedClock, elapsed);
}

}  // namespace orvak::client
