#include "builder/output/world_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "builder/codegen/code_gen.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/definitions/public_symbols.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/output/map_section.h"
#include "builder/output/world_table_writer.h"
#include "platform/files/file_faults.h"
#include "utils/files/files.h"
#include "world_format/records/world_header.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kLargeWorldVersion = 500;

void AdviseMapFormat(const Generation& compile) {
    if (!std::exchange(compile.options.adviseMapFormat, false)) return;
    compile.report.Diagnostic(
        nullptr, Warning::kMapFormat,
        "world/map_format = TILED_ICON_MAP is recommended for projects created before ORVAK version 455. "
        "(See map_format in the QX reference.)");
}

ProcId CompileEdits(const Generation& compile, const MapPop& pop) {
    WorldDatabase& database = compile.database;
    const TypeRecord* type = database.TypeOfValue(pop.type);
    const bool editsAreBuiltIn = type && type->flags.Has(AppearanceFlag::kOldMapUnderlay);
    if (pop.overrides.empty() || editsAreBuiltIn) return kNoId;

    CodeGen code(compile);
    for (const KeyedValue& edit : pop.overrides) {
        code.EmitConstantTree(edit.value);
        code.EmitStoreToSrcVar(edit.key);
    }
    code.Finish();
    return database.AddProc(code.record);
}

/// The pops as the file holds them, each with the proc that applies its edits. The editor's scratch pop stays blank.
std::vector<ResourceRef> CompileMapPops(const Generation& compile) {
    const MapPopTable& pops = compile.database.mapPops;
    std::vector<ResourceRef> references(pops.Size());
    for (MapPopId id = pops.Size(); id-- > 0;) {
        const MapPop* pop = pops.Get(id);
        if (pop && id != pops.TemporaryId()) references[id] = {pop->type, CompileEdits(compile, *pop)};
    }
    return references;
}

WorldHeader ChooseHeader(const WorldOutput& output) {
    WorldDatabase& database = output.compile.database;
    database.format.largeIds = database.NeedsLargeWorld() || output.compile.resources.table.GetCount() >= kNoId;
    if (database.format.largeIds) database.RequireServer(kLargeWorldVersion);
    database.flags.Set(WorldFlag::kDebug, output.compile.options.debug);
    return {database.format, database.flags, database.secondFlags};
}

/// The system hands all that follows the program's name to it as one argument, so no further blank may stay.
std::string ExecutorLine(const WorldDatabase& database) {
    std::string line(database.strings.Text(database.executor));
    line = line.substr(0, line.find('\n'));
    if (line.empty()) return line;
    const size_t optionsStart = std::min(line.find(' '), line.size() - 1) + 1;
    std::string options = line.substr(optionsStart);
    std::erase(options, ' ');
    return "#!" + line.substr(0, optionsStart) + options + "\n";
}

/// Writes the world to the stream in pieces; what reaches the stream counts only once the diagnostics are clean.
void EncodeWorld(const WorldOutput& output, WorldPieces& pieces) {
    const MapSection map = BuildMapSection(output.compile, output.host);
    const std::vector<ResourceRef> pops = CompileMapPops(output.compile);

    WorldWriter writer;
    WriteWorldHeader(ChooseHeader(output), writer);
    WriteMapSize(map.size, writer);
    for (const MapRun& run : map.runs) {
        WriteMapRun(run, writer);
        pieces.Offer(writer);
    }
    WriteWorldTables(output.compile.database, pops, writer, pieces);
    writer.WriteU32(static_cast<uint32_t>(map.placements.size()));
    for (const MapPlacement placement : map.placements) {
        WriteMapPlacement(placement, writer);
        pieces.Offer(writer);
    }
    WriteWorldSettings(output.compile.database.settings, writer);
    output.compile.resources.table.Write(writer, writer.format.largeIds);
    pieces.Send(writer);
}

}  // namespace

void WriteWorldFile(const WorldOutput& output, const std::string& worldPath, const std::string& symbolPath) {
    platform::ReplacementFile file = BeginReplacingFile(worldPath);
    if (!file.Stream()) {
        output.compile.report.Error(nullptr, "cannot open file %s", worldPath.c_str());
        return;
    }
    output.publics.Write(output.compile, symbolPath);
    AdviseMapFormat(output.compile);
    const std::string executor = ExecutorLine(output.compile.database);
    const bool isExecutorWritten =
        platform::WriteToStream(file.Stream(), executor.data(), executor.size()) == executor.size();
    WorldPieces pieces(file.Stream());
    EncodeWorld(output, pieces);
    if (!output.compile.report.State().IsClean()) return;

    if (!isExecutorWritten || !pieces.IsWritten() || !file.Commit()) {
        output.compile.report.Error(nullptr, "cannot write to %s", worldPath.c_str());
    }
}

}  // namespace orvak::builder
