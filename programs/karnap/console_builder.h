#pragma once

#include <cstdio>

#include "api/zalk_builder.h"
#include "map_store.h"

namespace karnap {

/// The compiler's host: prints what it says, and holds its map.
class ConsoleBuilder : public orvak::ZalkBuilder {
public:
    // One stream for both, since a diagnostic arrives in pieces through the two.
    void OutputText(const char* text) override { std::fputs(text, stdout); }
    void OutputError(const char* text) override { std::fputs(text, stdout); }

    // Only a map editor has a use for these.
    void NoteUndefinedType(const char*) override {}
    void NoteMapPopIcon(uint32_t) override {}
    void NoteMapPop(uint32_t) override {}
    void SetDefaultTurfArea(uint32_t, uint32_t) override {}

    void SetMapCell(uint16_t x, uint16_t y, uint16_t z, const orvak::MapCellPops& pops) override {
        map.Set(x, y, z, pops);
    }
    orvak::MapCellPops GetMapCell(uint16_t x, uint16_t y, uint16_t z) override { return map.Get(x, y, z); }
    void SetMapSize(orvak::MapSize size) override { map.Reset(size); }
    orvak::MapSize GetMapSize() override { return map.GetSize(); }
    void ResizeMap(orvak::MapSize size) override { map.Grow(size); }

private:
    MapStore map;
};

}  // namespace karnap
