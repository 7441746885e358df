#include "builder/output/world_table_writer.h"

#include <initializer_list>

#include "builder/database/world_database.h"
#include "platform/files/file_faults.h"

namespace orvak::builder {
namespace {

void MarkNamedStrings(WorldDatabase& database) {
    const auto mark = [&](std::initializer_list<StringId> ids) {
        for (const StringId id : ids) database.strings.MarkUsed(id);
    };
    for (TypeId id = 0; id < database.types.Size(); ++id) {
        const TypeRecord& type = database.types[id];
        mark({type.path, type.name, type.desc, type.iconState, type.text, type.maptext, type.suffix});
    }
    for (MobTypeId id = 0; id < database.mobTypes.Size(); ++id) mark({database.mobTypes[id].key});
    for (ProcId id = 0; id < database.procs.Size(); ++id) {
        const ProcRecord& proc = database.procs[id];
        mark({proc.path, proc.name, proc.desc, proc.category});
    }
    const WorldSettings& world = database.settings;
    mark({world.domain, world.name, world.script, world.hubPassword, world.status, world.commandText,
          world.commandPrompt, world.hub, world.channel, database.executor});
}

template <typename Record, typename Write>
void WriteSlots(const SlotTable<Record>& table, WorldWriter& writer, WorldPieces& pieces, Write write) {
    writer.WriteId(table.Size());
    for (uint32_t id = 0; id < table.Size(); ++id) {
        write(table[id], writer);
        pieces.Offer(writer);
    }
}

void WriteType(const WorldSettings& settings, TypeRecord type, WorldWriter& writer) {
    if (type.maptextWidth == 0) type.maptextWidth = settings.iconWidth;
    if (type.maptextHeight == 0) type.maptextHeight = settings.iconHeight;
    WriteTypeRecord(type, writer);
}

void WriteStrings(const StringTable& strings, WorldWriter& writer, WorldPieces& pieces) {
    StringTableChecksum checksum;
    writer.WriteId(strings.Size());
    for (StringId id = 0; id < strings.Size(); ++id) {
        const std::string_view text = strings.WrittenText(id);
        WriteWorldString(text, writer);
        checksum.Add(text);
        pieces.Offer(writer);
    }
    writer.WriteU32(checksum.Sum());
}

}  // namespace

void WorldPieces::Send(WorldWriter& writer) {
    const ByteView bytes = writer.Bytes();
    isWritten = isWritten && platform::WriteToStream(stream, bytes.data(), bytes.size()) == bytes.size();
    writer.Release();
}

void WriteWorldTables(WorldDatabase& database, std::span<const ResourceRef> pops, WorldWriter& writer,
                      WorldPieces& pieces) {
    MarkNamedStrings(database);
    writer.WriteU32(database.strings.StorageSize());

    WriteSlots(database.types, writer, pieces,
               [&database](const TypeRecord& type, WorldWriter& out) { WriteType(database.settings, type, out); });
    WriteSlots(database.mobTypes, writer, pieces, WriteMobTypeRecord);
    WriteStrings(database.strings, writer, pieces);

    writer.WriteId(database.idArrays.Size());
    for (const IdArray& ids : database.idArrays) {
        WriteIdArray(ids, writer);
        pieces.Offer(writer);
    }

    WriteSlots(database.procs, writer, pieces, WriteProcRecord);

    writer.WriteId(database.varDefs.Size());
    for (const VarDefinition& var : database.varDefs) {
        WriteVarDefRecord({var.value, var.name}, writer);
        pieces.Offer(writer);
    }
    if (HasGlobalVarList(writer.format)) writer.WriteU32(database.globalVarList);

    writer.WriteId(database.argProcs.Size());
    for (const ProcId proc : database.argProcs) writer.WriteId(proc);

    writer.WriteId(static_cast<uint32_t>(pops.size()));
    for (const ResourceRef& pop : pops) WriteResourceRef(pop, writer);
}

}  // namespace orvak::builder
