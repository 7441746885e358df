/*
 * Builds movie and state tables from icons and works out which frame a state shows at a given
 * time. `BuildIconStateTable` sends states through `BuildMovie` into `AddToTable`, and the slot
 * number it returns is the id that the other calls take. `StepMovies` keeps the shared
 * `currentFrame` of each movie, while `FindIconState` leads from a state name to a movie or a
 * still frame. Both the shared frames and `GetStateFrameNow` get their timing from
 * `StepMovieFrame`. Freed slots are used again, so an id must be dropped once its tables are
 * freed.
 */
#include "client/world/icon_animations.h"

#include <algorithm>
#include <cmath>

#include "icons/model/graphic.h"
#include "icons/model/icon.h"
#include "icons/model/icon_directions.h"
#include "utils/diagnostics/debug_io.h"
#include "world_format/values/direction.h"

namespace orvak::client {

namespace {

/// Below this a time counts as none.
constexpr float kTimeEpsilon = 1e-6f;

// Other counts have no order in `DirToIndex`, and a frame holds no more than eight handles.
bool IsMovieDirCount(int count) {
    return count == 1 || count == 4 || count == 8;
}

/// The frame at `u` into a pass, walking the delays from the first frame; none when the walk runs off a movie that
/// does not rewind.
std::optional<uint32_t> FrameAtOffset(const IconMovie& movie, float u) {
    if (u < kTimeEpsilon) return 0;
    const auto count = static_cast<int>(movie.FrameCount());
    int frame = 0;
    int step = 1;
    // With delays 1, 2, 3 and rewind, u = 6.5 loses 1, 2 and 3 on the way forward, turns back to
    // frame 1 with 0.5 left, and stops there because 0.5 is less than that frame's delay of 2.
    while (u >= kTimeEpsilon && movie.frames[static_cast<size_t>(frame)].delay <= u) {
        u -= movie.frames[static_cast<size_t>(frame)].delay;
        frame += step;
        if (frame >= count) {
            if (!movie.rewind || count < 2) return std::nullopt;
            step = -1;
            frame = count - 2;
        }
        // A rewinding pass ends before the first frame comes round again.
        if (frame < 0 || (step < 0 && frame == 0 && count > 2)) return std::nullopt;
    }
    return static_cast<uint32_t>(frame);
}

/// The states by name, bytewise; equal names keep the order of the icon.
void SortStates(std::vector<uint32_t>& order, const std::vector<IconStateTable::State>& states) {
    // The sort is not stable by itself, so equal names are told apart by their index.
    std::ranges::sort(order, [&](uint32_t a, uint32_t b) {
        const int byName = states[a].name.compare(states[b].name);
        return byName != 0 ? byName < 0 : a < b;
    });
}

}  // namespace

// Ids are slot numbers, so a record never moves to another slot. When the table is full the record
// is destroyed and the caller gets `kNoTable`.
template <typename Record>
uint16_t IconAnimations::AddToTable(std::vector<std::unique_ptr<Record>>& table, std::unique_ptr<Record> record) {
    // The first free slot from the end, else one more slot; an id of its own must stay below "none".
    size_t slot = table.size();
    for (size_t index = table.size(); index-- > 0;) {
        if (!table[index]) {
            slot = index;
            break;
        }
    }
    if (slot >= kNoTable) {
        ReportOutOfMemory();
        return kNoTable;
    }
    if (slot == table.size()) table.emplace_back();
    record->id = static_cast<uint16_t>(slot);
    table[slot] = std::move(record);
    return static_cast<uint16_t>(slot);
}

IconTables IconAnimations::BuildMovie(const QXGraphic& state) {
    IconTables out;
    const int cells = state.CellCount();
    if (cells == 0) return out;
    const int dirs = state.DirCount();
    // A single cell that animates on movement still becomes a movie, since only a movie can carry
    // the `movement` flag that `FindStateInIcon` matches.
    if (cells == 1 && !state.IsMoving()) {
        out.stillFrame = static_cast<uint32_t>(state.Frames()[0].block);
        out.dirCount = 1;
        return out;
    }
    auto movie = std::make_unique<IconMovie>();
    movie->rewind = state.flags.Has(StateFlag::kRewind);
    movie->movement = state.IsMoving();
    movie->loops = static_cast<uint16_t>(std::clamp(state.loop, 0, 0xFFFF));
    movie->dirCount = static_cast<uint8_t>(dirs);
    out.dirCount = movie->dirCount;
    const int frames = state.FrameCount();
    // The movie is kept without frames when the cells do not divide evenly; its totals stay 0, so
    // `StepMovieFrame` leaves it alone and `GetStateFrameNow` gives `kNoFrame`.
    if (!IsMovieDirCount(dirs) || frames * dirs != cells) {
        InternalDebugPrinter("Invalid directionality depth in graphic (%hu,%hu,%hu)\n", static_cast<uint16_t>(dirs),
                             static_cast<uint16_t>(frames), static_cast<uint16_t>(cells));
    } else {
        movie->frames.resize(static_cast<size_t>(frames));
        for (int frame = 0; frame < frames; ++frame) {
            MovieFrame& record = movie->frames[static_cast<size_t>(frame)];
            for (int dir = 0; dir < dirs; ++dir)
                record.handles[static_cast<size_t>(dir)] = static_cast<uint32_t>(state.At(frame, dir).block);
            // The first direction sets the delay for the whole frame. A delay of 0 becomes one
            // tick.
            const float delay = state.At(frame, 0).delay;
            record.delay = delay == 0 ? 1.0f : delay;
        }
    }
    // Delays 1.5, 0.5, 2 with rewind give 1 + 2 * 1 + 2 = 5 whole ticks, as 0.5 counts as one, and
    // a duration of 1.5 + 2 * 0.5 + 2 = 4.5. The first and last frames count once because the walk
    // in `FrameAtOffset` passes them once.
    for (size_t frame = 0; frame < movie->frames.size(); ++frame) {
        const float delay = movie->frames[frame].delay;
        const auto whole = static_cast<uint32_t>(delay) == 0 ? 1u : static_cast<uint32_t>(delay);
        const bool inner = frame > 0 && frame + 1 < movie->frames.size();
        const int times = movie->rewind && inner ? 2 : 1;
        movie->totalTicks += whole * static_cast<uint32_t>(times);
        movie->totalDuration += delay * static_cast<float>(times);
    }
    out.movie = AddToTable(movies, std::move(movie));
    return out;
}

IconTables IconAnimations::BuildIconStateTable(const QXIcon& icon) {
    IconTables out;
    const int count = icon.StateCount();
    if (count == 0) return out;
    // A lone unnamed state needs no lookup by name, so its movie or still frame goes straight into
    // the result and `stateTable` stays none.
    if (count == 1 && icon.State(0).name.empty()) return BuildMovie(icon.State(0));
    auto table = std::make_unique<IconStateTable>();
    table->states.resize(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        const QXGraphic& state = icon.State(index);
        IconTables built = BuildMovie(state);
        IconStateTable::State& entry = table->states[static_cast<size_t>(index)];
        entry.name = state.name;
        entry.movie = built.movie;
        entry.stillFrame = built.stillFrame;
        if (built.dirCount != 0xFF) out.dirCount = built.dirCount;
    }
    if (table->states.size() >= IconStateTable::kSortedFrom) {
        table->sorted.resize(table->states.size());
        for (uint32_t index = 0; index < table->sorted.size(); ++index) table->sorted[index] = index;
        SortStates(table->sorted, table->states);
        table->duplicateRanks.resize(table->sorted.size());
        // Sorted names a, a, b get the ranks 0, 1, 0: a rank of 0 marks the start of a run, which
        // `FindStateInIcon` uses to find both ends of it.
        for (size_t place = 1; place < table->sorted.size(); ++place) {
            const bool same = table->states[table->sorted[place]].name == table->states[table->sorted[place - 1]].name;
            table->duplicateRanks[place] =
                same ? static_cast<uint8_t>(std::min(table->duplicateRanks[place - 1] + 1, 255)) : 0;
        }
    }
    out.stateTable = AddToTable(tables, std::move(table));
    return out;
}

// The slot is emptied, not removed, so the ids of later movies stay valid. `kNoTable` is beyond
// the largest possible table and does nothing.
void IconAnimations::FreeMovie(uint16_t id) {
    if (id < movies.size()) movies[id].reset();
}

void IconAnimations::FreeIconStateTable(uint16_t id) {
    if (id >= tables.size() || !tables[id]) return;
    // The movies go first, because their ids are read from the table that is about to be freed.
    for (const IconStateTable::State& state : tables[id]->states) FreeMovie(state.movie);
    tables[id].reset();
}

void IconAnimations::FreeTables(const IconTables& built) {
    FreeIconStateTable(built.stateTable);
    FreeMovie(built.movie);
}

void IconAnimations::Clear() {
    movies.clear();
    tables.clear();
}

bool IconAnimations::StepMovies(float time) {
    bool changed = false;
    for (const std::unique_ptr<IconMovie>& movie : movies) {
        // Each movie is stepped even after one has changed; the result only gathers whether any
        // did.
        if (movie && StepMovieFrame(*movie, movie->currentFrame, time)) changed = true;
    }
    return changed;
}

// A matching name scores 3 and an unnamed state 1, with one more when the movement matches as
// well. Without an icon of its own the search starts at 1 and an unnamed fallback gains nothing
// for movement, so only a name match can win. Among equal scores the first state stays: for a
// moving "walk", a still "walk" scores 3 and is beaten by a movement "walk" with 4.
StateMatch IconAnimations::FindStateInIcon(uint16_t id, std::string_view name, bool moving, bool hasOwnIcon) const {
    StateMatch best;
    best.score = hasOwnIcon ? 0 : 1;
    const IconStateTable* table = GetStateTable(id);
    if (!table) return best;
    const auto consider = [&](const IconStateTable::State& state) {
        int score;
        if (state.name == name) {
            score = 3;
        } else if (state.name.empty()) {
            score = name.empty() ? 3 : 1;
        } else {
            return;
        }
        const IconMovie* movie = GetIconMovie(state.movie);
        const bool movement = movie && movie->movement;
        if ((hasOwnIcon || score == 3) && movement == moving) ++score;
        if (score <= best.score) return;
        best.score = score;
        best.movie = state.movie;
        best.stillFrame = state.stillFrame;
        best.found = true;
    };
    if (table->sorted.empty()) {
        for (const IconStateTable::State& state : table->states) {
            consider(state);
            if (best.score == 4) break;
        }
        return best;
    }
    const auto nameAt = [&](size_t place) -> std::string_view { return table->states[table->sorted[place]].name; };
    const size_t count = table->sorted.size();
    // Empty names sort before all others, so the unnamed states are the first places. They are
    // skipped where they could not beat the starting score.
    if (hasOwnIcon || name.empty()) {
        for (size_t place = 0; place < count && nameAt(place).empty() && best.score < 4; ++place) {
            consider(table->states[table->sorted[place]]);
        }
    }
    if (best.score == 4) return best;
    size_t low = 0, high = count;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = nameAt(middle).compare(name);
        if (order == 0) {
            low = middle;
            break;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low >= count || nameAt(low) != name) return best;
    // The search may land anywhere in a run of equal names. The rank leads back to its first
    // place, and the walk then goes on until the next rank of 0.
    size_t place = low - table->duplicateRanks[low];
    do {
        consider(table->states[table->sorted[place]]);
        ++place;
    } while (place < count && table->duplicateRanks[place] != 0 && best.score < 4);
    return best;
}

bool StepMovieFrame(const IconMovie& movie, uint32_t& frame, float time) {
    if (movie.FrameCount() < 2 || movie.totalTicks == 0 || !(movie.totalDuration > 0)) return false;
    // `fmod` keeps the sign of the time, so a negative rest is moved up by one pass: with a
    // duration of 8, a time of -1 gives 7.
    const float u = std::fmod(time, movie.totalDuration);
    const std::optional<uint32_t> due = FrameAtOffset(movie, u < 0 ? u + movie.totalDuration : u);
    if (!due) {
        InternalDebugPrinter("Movie frame overflow\n");
        return false;
    }
    if (*due == frame) return false;
    frame = *due;
    return true;
}

IconStateLookup FindIconState(const IconAnimations& animations, const std::optional<IconResourceInfo>& icon,
                              std::string_view name, bool moving, bool hasOwnIcon) {
    IconStateLookup out;
    if (!icon || !icon->loaded) {
        out.pending = icon.has_value();
        return out;
    }
    out.found = true;
    // An unnamed state is all that a look without its own icon may find; for a named one the
    // lookup succeeds with nothing to draw.
    if (!hasOwnIcon && !name.empty()) return out;
    out.movie = icon->tables.movie;
    out.frame = icon->tables.stillFrame;
    if (icon->tables.stateTable == kNoTable) return out;
    // The icon names a table that is no longer held, which counts as not drawable yet.
    if (!animations.GetStateTable(icon->tables.stateTable)) {
        out.movie = kNoTable;
        out.frame = kNoFrame;
        out.pending = true;
        out.found = !hasOwnIcon;
        return out;
    }
    const StateMatch match = animations.FindStateInIcon(icon->tables.stateTable, name, moving, hasOwnIcon);
    if (!hasOwnIcon) {
        out.movie = kNoTable;
        out.frame = kNoFrame;
    }
    if (match.found) {
        out.movie = match.movie;
        out.frame = match.stillFrame;
    }
    // Without an icon of its own the score starts at 1, so this is true even when no state
    // matched; with one, it is false when nothing matched.
    out.found = match.score > 0;
    return out;
}

uint32_t GetStateFrameNow(const IconAnimations& animations, const IconResourceInfo& icon, std::string_view state,
                          float time, bool* animated) {
    const IconStateLookup lookup = FindIconState(animations, icon, state, false, true);
    if (!lookup.found) return kNoFrame;
    if (lookup.movie == kNoTable) return lookup.frame;
    const IconMovie* movie = animations.GetIconMovie(lookup.movie);
    if (!movie) return kNoFrame;
    uint32_t frame = movie->currentFrame;
    if (movie->FrameCount() >= 2) {
        // Two loops of a duration of 8 end at time 16. From then on a rewinding movie rests on its
        // first frame, another on its last.
        if (movie->loops != 0 && time >= static_cast<float>(movie->loops) * movie->totalDuration) {
            frame = movie->rewind ? 0 : movie->FrameCount() - 1;
        } else {
            // Starting from `kNoFrame` makes a step that finds no frame visible below, where it is
            // returned as none. The shared `currentFrame` is not touched, as `time` may differ
            // from the time it was stepped to.
            frame = kNoFrame;
            StepMovieFrame(*movie, frame, time);
            if (animated) *animated = true;
        }
    }
    if (frame >= movie->FrameCount()) return kNoFrame;
    return movie->frames[frame].handles[static_cast<size_t>(DirToIndex(movie->dirCount, kSouth, kSouth, kNorth))];
}

uint8_t TurnDirForView(uint8_t dir, uint8_t viewDir) {
    // Each of the four bits goes to its new place; diagonals so turn with their two bits.
    struct Turn {
        uint8_t north, south, east, west;
    };
    Turn turn;
    switch (viewDir) {
        case kSouth: turn = {kSouth, kNorth, kWest, kEast}; break;
        case kEast: turn = {kWest, kEast, kNorth, kSouth}; break;
        case kWest: turn = {kEast, kWest, kSouth, kNorth}; break;
        default: return dir;
    }
    // Bits other than the four directions pass through unchanged. Seen from the east, north
    // becomes west and east becomes north, so northeast turns into northwest.
    uint8_t out = dir & ~(kNorth | kSouth | kEast | kWest);
    if (dir & kNorth) out |= turn.north;
    if (dir & kSouth) out |= turn.south;
    if (dir & kEast) out |= turn.east;
    if (dir & kWest) out |= turn.west;
    return out;
}

int DirToIndex(int dirCount, uint8_t dir4, uint8_t dir, uint8_t viewDir) {
    if (dirCount < 2) return 0;
    uint8_t turned = TurnDirForView(dirCount <= 4 ? dir4 : dir, viewDir);
    // A state of four directions shows a diagonal by the side that it faces.
    if (dirCount <= 4 && IconDirIndex(turned) >= 4) turned = CardinalForDir(turned, turned);
    // A direction without a place in this state falls back to index 0, south.
    const int index = IconDirIndex(turned);
    return index < 0 || index >= dirCount ? 0 : index;
}

}  // namespace orvak::client
