/*
 * Moves maps between text files and the host. Loading parses the whole file into a MapText, then
 * sizes the host's map, and writes cells last, so a parse error leaves no half-placed map. Saving
 * first collects the symbols of the file already at the path and hands them to the writer, before
 * that file is replaced.
 */
#include "builder/maps/map_file.h"

#include <algorithm>

#include "builder/database/resource_files.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/maps/map_reader.h"
#include "builder/maps/map_writer.h"
#include "builder/names/generation.h"
#include "utils/files/files.h"

namespace orvak::builder {
namespace {

// For kReplace the old size counts as zero. A 10x20x3 map that grows by a 15x5x1 file at
// firstLevel 3 becomes 15x20x4.
bool GrowMap(const Generation& compile, ZalkBuilder& host, MapSize file, uint16_t firstLevel, MapLoading loading) {
    const MapSize old = loading == MapLoading::kGrow ? host.GetMapSize() : MapSize{};
    // The sum stays an int, since it can exceed 16 bits; the check sees it before the narrowed
    // size is used.
    const int depth = std::max<int>(old.z, firstLevel + file.z);
    const MapSize size{std::max(old.x, file.x), std::max(old.y, file.y), static_cast<uint16_t>(depth)};
    if (!IsLoadableMapSize(size.x, size.y, depth)) {
        compile.report.Error(nullptr, "map is too large");
        return false;
    }
    loading == MapLoading::kGrow ? host.ResizeMap(size) : host.SetMapSize(size);
    return true;
}

/// A block that starts at the first row hangs from the top of the map. Any other was written from a map whose bottom
/// rows were empty, and its last line is the row that its header names.
void PlaceBlock(ZalkBuilder& host, const MapText& map, const MapText::Block& block, uint16_t firstLevel) {
    // The row is counted down before each write. In a map 10 high, three rows with block.y 0 fill
    // y 9, 8 and 7; with block.y 4 they fill 6, 5 and 4.
    size_t y = block.y == 0 ? map.size.y : block.y + block.rows.size();
    for (const std::vector<uint32_t>& row : block.rows) {
        --y;
        for (size_t i = 0; i < row.size(); ++i) {
            host.SetMapCell(block.x + i, y, firstLevel + block.z, map.symbols[row[i]].contents.Pops());
        }
    }
}

}  // namespace

bool LoadMapFile(const Generation& compile, ZalkBuilder& host, std::string_view path, MapLoading loading,
                 uint16_t firstLevel) {
    const ResourceBatch batch(compile.resources);
    const std::optional<MapText> map = ReadMapText(compile, path);
    if (!map || !GrowMap(compile, host, map->size, firstLevel, loading)) {
        if (loading == MapLoading::kReplace) host.SetMapSize({});
        return false;
    }
    for (const MapText::Block& block : map->blocks) PlaceBlock(host, *map, block, firstLevel);
    return true;
}

bool SaveMapFile(const Generation& compile, ZalkBuilder& host, std::string_view path) {
    const std::optional<std::string> text = WriteMapText(compile, host, ReadMapSymbols(compile, path));
    return text && WriteWholeFile(path, *text);
}

}  // namespace orvak::builder
