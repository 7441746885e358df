/*
 * Keeps an icon's list of states and the index in each of them, and converts a tiled icon to one
 * whose frames are whole pictures. Changes to the list end in Renumber, from the first place that
 * moved. SaveMemory lets equal pictures share their pixels.
 */
#include "icons/model/icon.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace orvak {
namespace {

// What memory reports count for each record.
constexpr uint64_t kIconBytes = 28;
constexpr uint64_t kStateBytes = 4 + 32;
constexpr uint64_t kFrameBytes = 4 + 32 + 20;

/// Copies the tile's frames to the place that its name gives.
void PasteTile(QXGraphic& base, const QXGraphic& tile, int tileWidth, int tileHeight, int tilesDown) {
    // For the base "door" and the tile "door 1,0" this skips 5 characters and leaves "1,0". The
    // limit keeps a shorter name from being read past its end, and one without numbers gives 0,0.
    // At most 9 digits are read, which fit in an int.
    const size_t coordinates = std::min(base.name.empty() ? 0 : base.name.size() + 1, tile.name.size());
    int x = 0;
    int y = 0;
    std::sscanf(tile.name.c_str() + coordinates, "%9d,%9d", &x, &y);
    for (size_t cell = 0; cell < std::min(base.Frames().size(), tile.Frames().size()); ++cell) {
        base.Frames()[cell].EditBits().Paste(tile.Frames()[cell].Bits(), int64_t{x} * tileWidth,
                                             int64_t{tilesDown - 1 - y} * tileHeight);
    }
}

}  // namespace

int QXIcon::insert(QXGraphic state, int position) {
    // A position out of range, such as -1, means the end.
    if (position < 0 || position > StateCount()) position = StateCount();
    // The first state with frames gives an empty native icon its size.
    if (isNative && states.empty() && state.CellCount() > 0) {
        width = state.At(0, 0).Bits().Width();
        height = state.At(0, 0).Bits().Height();
    }
    states.insert(states.begin() + position, std::move(state));
    Renumber(position);
    return position;
}

QXGraphic QXIcon::remove(int position) {
    QXGraphic removed = std::move(State(position));
    // The removed state keeps its old index, and those behind it move up by one.
    states.erase(states.begin() + position);
    Renumber(position);
    return removed;
}

void QXIcon::SetStates(std::vector<QXGraphic> newStates) {
    states = std::move(newStates);
    Renumber(0);
}

void QXIcon::Renumber(int first) {
    for (int position = first; position < StateCount(); ++position) State(position).index = position;
}

void QXIcon::sort() {
    // Goes by the indexes that the states have now, and leaves them as they are.
    std::ranges::stable_sort(states, {}, &QXGraphic::index);
}

void QXIcon::swapWith(QXIcon& other) {
    std::swap(*this, other);
    std::swap(isTiled, other.isTiled);
}

int QXIcon::BaseFrameCount() const {
    int count = 0;
    // Tile states repeat the frames of their base, so they would be counted twice.
    for (const QXGraphic& state : states) count += state.IsTilePart() ? 0 : state.CellCount();
    return count;
}

int QXIcon::MostDirs() const {
    int most = 1;
    for (const QXGraphic& state : states) most = std::max(most, state.DirCount());
    return most;
}

void QXIcon::convertNative() {
    if (isNative) return;
    const bool hasFrame = !states.empty() && states[0].CellCount() > 0 && !states[0].At(0, 0).Bits().IsEmpty();
    const int cellWidth = hasFrame ? states[0].At(0, 0).Bits().Width() : tileWidth();
    const int cellHeight = hasFrame ? states[0].At(0, 0).Bits().Height() : tileHeight();
    // A part of a tile counts as a whole one: a width of 48 with cells of 32 gives 2 across and a
    // new width of 64.
    const int tilesAcross = std::max(CeilDivide(width, cellWidth), 1);
    const int tilesDown = std::max(CeilDivide(height, cellHeight), 1);
    isNative = true;
    width = tilesAcross * cellWidth;
    height = tilesDown * cellHeight;

    const PixBitsShared blank(width, height);
    for (QXGraphic& state : TakeStates()) {
        if (state.IsTilePart()) {
            // Tiles go onto the last base state kept. Those ahead of any base have no picture to
            // go to and are dropped.
            if (!states.empty()) PasteTile(states.back(), state, cellWidth, cellHeight, tilesDown);
            continue;
        }
        // In an icon of one tile the state's own frames are the picture; in any other they are only thumbnails.
        if (tilesAcross * tilesDown > 1) {
            for (QXFrame& frame : state.Frames()) frame.SetBits(blank);
        }
        states.push_back(std::move(state));
    }
    Renumber(0);
}

void QXIcon::SaveMemory(bool renumber) {
    const auto hash = [](const PixBitsShared& bits) { return bits->Hash(kFrameSignatureSeed); };
    std::unordered_map<PixBitsShared, int, decltype(hash)> blocks;
    ForEachFrame([&](QXFrame& frame) {
        // The first frame with given pixels sets the block number, so pictures A, B, A get 0, 1,
        // 0. Hotspots play no part.
        const auto [known, isNew] = blocks.try_emplace(frame.SharedBits(), static_cast<int>(blocks.size()));
        // This also drops the frame's stored signature, which is made again when next needed.
        if (!isNew) frame.SetBits(known->first);
        if (renumber) frame.block = known->second;
    });
}

uint64_t QXIcon::EstimateMemory() const {
    uint64_t bytes = kIconBytes;
    // Counts records, not pixels, and includes frames kept aside. One state with 4 frames gives 28
    // + 36 + 4 * 56 = 288.
    for (const QXGraphic& state : states) bytes += kStateBytes + kFrameBytes * state.cells.size();
    return bytes;
}

bool QXIcon::operator==(const QXIcon& other) const {
    return isNative == other.isNative && width == other.width && height == other.height && states == other.states;
}

}  // namespace orvak
