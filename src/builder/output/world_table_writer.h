#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include "builder/database/world_database.h"
#include "world_format/records/map_records.h"
#include "world_format/values/world_stream.h"

namespace orvak::builder {

/// Sends a world file to its stream while it is written, a piece at a time, so that the whole file is never held.
class WorldPieces {
public:
    explicit WorldPieces(std::FILE* stream) : stream(stream) {}

    /// Sends what the writer holds once that makes a whole piece.
    void Offer(WorldWriter& writer) {
        if (writer.Bytes().size() >= kPieceSize) Send(writer);
    }
    /// Sends all that the writer holds.
    void Send(WorldWriter& writer);
    /// False once a write to the stream has failed.
    bool IsWritten() const { return isWritten; }

private:
    static constexpr size_t kPieceSize = size_t{1} << 20;

    std::FILE* stream;
    bool isWritten = true;
};

/// Writes the size of the texts and the eight tables of a world file from the database. `pops` is the last of them.
void WriteWorldTables(WorldDatabase& database, std::span<const ResourceRef> pops, WorldWriter& writer,
                      WorldPieces& pieces);

}  // namespace orvak::builder
