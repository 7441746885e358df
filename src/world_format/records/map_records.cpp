#include "world_format/records/map_records.h"

#include "world_format/values/world_stream.h"

namespace orvak {

MapSize ReadMapSize(WorldReader& reader) {
    return {reader.ReadU16(), reader.ReadU16(), reader.ReadU16()};
}

void WriteMapSize(MapSize size, WorldWriter& writer) {
    for (const uint16_t side : {size.x, size.y, size.z}) writer.WriteU16(side);
}

MapRun ReadMapRun(WorldReader& reader) {
    return {reader.ReadId(), reader.ReadId(), reader.ReadId(), reader.ReadU8()};
}

void WriteMapRun(const MapRun& run, WorldWriter& writer) {
    for (const uint32_t id : {run.turf, run.area, run.underlays}) writer.WriteId(id);
    writer.WriteU8(run.cells);
}

MapPlacement ReadMapPlacement(WorldReader& reader) {
    return {reader.ReadU16(), reader.ReadId()};
}

void WriteMapPlacement(MapPlacement placement, WorldWriter& writer) {
    writer.WriteU16(placement.cellsAhead);
    writer.WriteId(placement.instance);
}

ResourceRef ReadResourceRef(WorldReader& reader) {
    return {ReadWorldValue(reader), reader.ReadId()};
}

void WriteResourceRef(const ResourceRef& reference, WorldWriter& writer) {
    WriteWorldValue(reference.type, writer);
    writer.WriteId(reference.initProc);
}

}  // namespace orvak
