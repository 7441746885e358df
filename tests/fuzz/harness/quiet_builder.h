#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/zalk_builder.h"

namespace orvak::fuzz {

/// The compiler's host for a fuzz target: it says nothing, and keeps only the map cells that are set.
class QuietBuilder final : public ZalkBuilder {
public:
    /// Compiles the project of that name in the scratch folder, and saves its world when it has no errors.
    bool Compile(std::string_view project);

private:
    struct Cell {
        uint32_t turf = kNoId;
        uint32_t area = kNoId;
        std::vector<uint32_t> objects;
    };
    using Place = std::tuple<uint16_t, uint16_t, uint16_t>;

    void OutputText(const char*) override {}
    void OutputError(const char*) override {}
    void NoteUndefinedType(const char*) override {}
    void NoteMapPopIcon(uint32_t) override {}
    void NoteMapPop(uint32_t) override {}
    void SetDefaultTurfArea(uint32_t, uint32_t) override {}

    void SetMapCell(uint16_t x, uint16_t y, uint16_t z, const MapCellPops& pops) override {
        cells[{x, y, z}] = {pops.turf, pops.area, {pops.objects.begin(), pops.objects.end()}};
    }
    MapCellPops GetMapCell(uint16_t x, uint16_t y, uint16_t z) override {
        const auto found = cells.find({x, y, z});
        if (found == cells.end()) return {};
        return {found->second.turf, found->second.area, found->second.objects};
    }
    void SetMapSize(MapSize newSize) override {
        cells.clear();
        size = newSize;
    }
    MapSize GetMapSize() override { return size; }
    void ResizeMap(MapSize atLeast) override {
        size = {std::max(size.x, atLeast.x), std::max(size.y, atLeast.y), std::max(size.z, atLeast.z)};
    }

    MapSize size;
    std::map<Place, Cell> cells;
};

}  // namespace orvak::fuzz
