#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/id_table.h"

// The animation tables of the icons that the client has loaded: for each icon the names of its states, and for each
// animated state one movie, its frames by direction with their delays. Movies are stepped once a tick against the
// client time, so every atom that shows one state shows the same frame.

namespace orvak {
class QXIcon;
class QXGraphic;
}  // namespace orvak

namespace orvak::client {

/// The frame handles of icons: what the front end set as the frames' block numbers when it loaded them.
inline constexpr uint32_t kNoFrame = 0xFFFF;
inline constexpr uint16_t kNoTable = 0xFFFF;
inline constexpr int kMovieDirections = 8;

/// One frame of a movie: its handle in each direction that the state has, then its delay in ticks.
struct MovieFrame {
    std::array<uint32_t, kMovieDirections> handles{};
    float delay = 1;
};

/// An animated state of an icon.
struct IconMovie {
    std::vector<MovieFrame> frames;
    uint32_t totalTicks = 0;    ///< The whole delays of one pass, with the inner frames twice when it rewinds.
    uint32_t currentFrame = 0;  ///< The frame due now, which `StepMovies` keeps.
    float totalDuration = 0;    ///< The delays of one pass, the same way.
    uint8_t dirCount = 1;       ///< 1, 4 or 8.
    bool rewind = false;        ///< Plays forward, then back.
    bool movement = false;      ///< Animates only while its atom moves.
    uint16_t loops = 0;         ///< 0 is for ever.
    uint16_t id = kNoTable;

    uint32_t FrameCount() const { return static_cast<uint32_t>(frames.size()); }
};

/// The states of one icon, by name.
struct IconStateTable {
    struct State {
        std::string name;
        uint16_t movie = kNoTable;       ///< None for a still state.
        uint32_t stillFrame = kNoFrame;  ///< The one frame of a still state.
    };
    /// From this many states on, names are found by a binary search.
    static constexpr size_t kSortedFrom = 16;

    std::vector<State> states;
    /// With `kSortedFrom` states or more: the states by name, and for each place how far it lies behind the first of
    /// its run of equal names.
    std::vector<uint32_t> sorted;
    std::vector<uint8_t> duplicateRanks;
    uint16_t id = kNoTable;
};

/// What the tables give for one loaded icon: its state table, or, for an icon of one unnamed state, that state's movie
/// or still frame alone.
struct IconTables {
    uint16_t stateTable = kNoTable;
    uint16_t movie = kNoTable;
    uint32_t stillFrame = kNoFrame;
    uint8_t dirCount = 0xFF;
};

/// What the animation and flick code reads of an icon resource.
struct IconResourceInfo {
    bool loaded = false;
    IconTables tables;
    uint16_t width = 0, height = 0;  ///< Of its frames.
};

/// The icon resources beside the world, as the animation code sees them.
class IconResources {
public:
    virtual ~IconResources() = default;
    /// None for an id that names no resource.
    virtual std::optional<IconResourceInfo> FindIcon(uint32_t id) const = 0;
    /// Something shows the icon: it is loaded, or asked for.
    virtual void RegisterIcon(uint32_t id) = 0;
};

/// The best state of a table for a name and a movement, as `FindStateInIcon` scores them.
struct StateMatch {
    int score = 0;  ///< 0 to 4.
    uint16_t movie = kNoTable;
    uint32_t stillFrame = kNoFrame;
    bool found = false;  ///< A state beat the starting score.
};

/// The movie and state tables of the client's loaded icons. Client thread only.
class IconAnimations {
public:
    /// The tables of an icon that has just loaded; nothing for an icon without states.
    IconTables BuildIconStateTable(const QXIcon& icon);
    /// The movie of one state, or for a still state its frame.
    IconTables BuildMovie(const QXGraphic& state);
    /// Frees what `BuildIconStateTable` made.
    void FreeTables(const IconTables& tables);
    void FreeMovie(uint16_t id);
    void FreeIconStateTable(uint16_t id);
    void Clear();

    const IconMovie* GetIconMovie(uint16_t id) const { return id < movies.size() ? movies[id].get() : nullptr; }
    const IconStateTable* GetStateTable(uint16_t id) const { return id < tables.size() ? tables[id].get() : nullptr; }
    uint32_t MovieCount() const { return static_cast<uint32_t>(movies.size()); }

    /// Moves every movie to its frame at `time`; whether any frame changed.
    bool StepMovies(float time);

    /// Scores the states of a table for a wanted name and movement; see the frame selection of the display.
    StateMatch FindStateInIcon(uint16_t table, std::string_view name, bool moving, bool hasOwnIcon) const;

private:
    template <typename Record>
    static uint16_t AddToTable(std::vector<std::unique_ptr<Record>>& table, std::unique_ptr<Record> record);

    std::vector<std::unique_ptr<IconMovie>> movies;
    std::vector<std::unique_ptr<IconStateTable>> tables;
};

/// What a state lookup of a loaded icon gives: the state's movie, or its still frame.
struct IconStateLookup {
    bool found = false;    ///< The icon is loaded and a state was found or defaulted.
    bool pending = false;  ///< An icon was asked for that cannot be drawn yet.
    uint16_t movie = kNoTable;
    uint32_t frame = kNoFrame;
};

/// The state of an icon that shows `name`: its default state unless its table holds a better one. An atom whose look
/// has no icon of its own (it shows its parent's) finds only an unnamed state, and nothing for a named one.
IconStateLookup FindIconState(const IconAnimations& animations, const std::optional<IconResourceInfo>& icon,
                              std::string_view name, bool moving, bool hasOwnIcon);

/// Moves `frame` to the movie's frame at `time`; whether it changed. A movie of fewer than two frames stays.
bool StepMovieFrame(const IconMovie& movie, uint32_t& frame, float time);

/// The frame that a state shows now facing south, for the mouse pointers; `animated` is set when it changes with
/// time. `kNoFrame` when the icon is not loaded or has no such state.
uint32_t GetStateFrameNow(const IconAnimations& animations, const IconResourceInfo& icon, std::string_view state,
                          float time, bool* animated);

/// The place of a direction among the eight of a movie frame, for a state of `dirCount` directions, after the view
/// has turned it: south 0, north 1, east 2, west 3, then the diagonals.
int DirToIndex(int dirCount, uint8_t dir4, uint8_t dir, uint8_t viewDir);
/// Turns direction bits as the view's direction turns the map: a view from the south turns them half round.
uint8_t TurnDirForView(uint8_t dir, uint8_t viewDir);

}  // namespace orvak::client
