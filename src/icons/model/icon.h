#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "icons/model/graphic.h"
#include "icons/model/icon_settings.h"
#include "utils/containers/ref_counted.h"

namespace orvak {

/// A file format.
enum class IconType : uint32_t {
    kLegacy = 0,
    kNative = 1,  ///< A PNG picture with a description of its states.
    kBmp = 2,
    kPng = 3,
    kJpeg = 4,
    kGif = 5,
    kOperations = 6,
    kEmpty = 7,
};

/// A set of named states. A copy shares the pixels until it changes them. For one thread at a time.
///
/// The frames of a native icon have its width and height. Any other is cut into tiles of the world's icon size: if it
/// has several, each state holds thumbnails and is followed by one state for each tile (see big_icons.h).
class QXIcon : public RefCounted<QXIcon> {
public:
    std::span<QXGraphic> States() { return states; }
    std::span<const QXGraphic> States() const { return states; }
    int StateCount() const { return static_cast<int>(states.size()); }
    QXGraphic& State(int position) { return states[static_cast<size_t>(position)]; }
    const QXGraphic& State(int position) const { return states[static_cast<size_t>(position)]; }

    /// Calls `visit(QXFrame&)` for all frames of all states, in order.
    template <typename Visit>
    void ForEachFrame(Visit visit) {
        for (QXGraphic& state : states) std::ranges::for_each(state.Frames(), std::ref(visit));
    }

    /// Appends when the position is out of range, and gives the one it took. A native icon takes the size of its first
    /// state.
    int insert(QXGraphic state, int position = -1);
    QXGraphic remove(int position);
    void SetStates(std::vector<QXGraphic> newStates);
    std::vector<QXGraphic> TakeStates() { return std::exchange(states, {}); }
    void clear() { states.clear(); }
    /// By the states' `index`.
    void sort();
    /// All but `isTiled`.
    void swapWith(QXIcon& other);

    int tileWidth() const { return isNative ? width : getIconSize().w; }
    int tileHeight() const { return isNative ? height : getIconSize().h; }
    int widthInTiles() const { return isNative ? 1 : CeilDivide(width, tileWidth()); }
    int heightInTiles() const { return isNative ? 1 : CeilDivide(height, tileHeight()); }
    int numTiles() const { return widthInTiles() * heightInTiles(); }
    int fullWidth() const { return widthInTiles() * tileWidth(); }
    int fullHeight() const { return heightInTiles() * tileHeight(); }

    /// How many tile states follow each other state.
    int TileStateCount() const { return numTiles() > 1 ? numTiles() : 0; }
    /// The frames of all states that are no tile parts.
    int BaseFrameCount() const;
    /// The most that any state has; at least 1.
    int MostDirs() const;

    /// Joins the tiles of each state into frames of the full size.
    void convertNative();
    /// Has frames with the same pixels share them and, with `renumber`, a block number.
    void SaveMemory(bool renumber);
    /// In bytes, without the pixels.
    uint64_t EstimateMemory() const;
    /// Computes the signature of every frame; on several threads when there is much to do.
    void HashFrames();

    /// The size, the kind of size and the states.
    bool operator==(const QXIcon& other) const;

    static constexpr int CeilDivide(int size, int part) { return (size + part - 1) / part; }

    IconType type = IconType::kNative;  ///< Where it came from.
    bool isNative = getNativeIcons();
    bool isTiled = false;  ///< A large picture of an old world, whose tiles have become states of their own.
    int width = 0;
    int height = 0;

private:
    void Renumber(int first);

    std::vector<QXGraphic> states;
};

}  // namespace orvak
