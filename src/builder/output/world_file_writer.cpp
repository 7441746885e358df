#include "builder/output/world_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/codegen/code_gen.h"
#include "builder/database/compile_options.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/definitions/public_symbols.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/output/map_section.h"
#include "builder/output/world_tables.h"
#include "platform/file_faults.h"
#include "utils/files/files.h"
#include "world_format/records/world_header.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kLargeWorldVersion = 500;

void AdviseMapFormat() {
    if (!std::exchange(Options().adviseMapFormat, false)) return;
    BuilderDiagnostic(nullptr, Warning::kMapFormat,
                      "world/map_format = TILED_ICON_MAP is recommended for projects created before ORVAK version 455. "
                      "(See map_format in the QX reference.)");
}

ProcId CompileEdits(const MapPop& pop) {
    const TypeRecord* type = Database().TypeOfValue(pop.type);
    const bool editsAreBuiltIn = type && type->flags.Has(AppearanceFlag::kOldMapUnderlay);
    if (pop.overrides.empty() || editsAreBuiltIn) return kNoId;

    CodeGen code;
    for (const KeyedValue& edit : pop.overrides) {
        code.EmitConstantTree(edit.value);
        code.EmitStoreToSrcVar(edit.key);
    }
    code.Finish();
    return Database().AddProc(code.record);
}

/// The pops as the file holds them, each with the proc that applies its edits. The editor's scratch pop stays blank.
std::vector<ResourceRef> CompileMapPops() {
    const MapPopTable& pops = Database().mapPops;
    std::vector<ResourceRef> references(pops.Size());
    for (MapPopId id = pops.Size(); id-- > 0;) {
        const MapPop* pop = pops.Get(id);
        if (pop && id != pops.TemporaryId()) references[id] = {pop->type, CompileEdits(*pop)};
    }
    return references;
}

WorldHeader ChooseHeader() {
    WorldDatabase& database = Database();
    database.format.largeIds = database.NeedsLargeWorld() || Resources().table.GetCount() >= kNoId;
    if (database.format.largeIds) database.RequireServer(kLargeWorldVersion);
    database.flags.Set(WorldFlag::kDebug, Options().debug);
    return {database.format, database.flags, database.secondFlags};
}

/// The system hands all that follows the program's name to it as one argument, so no further blank may stay.
std::string ExecutorLine() {
    std::string line(Database().strings.Text(Database().executor));
    line = line.substr(0, line.find('\n'));
    if (line.empty()) return line;
    const size_t optionsStart = std::min(line.find(' '), line.size() - 1) + 1;
    std::string options = line.substr(optionsStart);
    std::erase(options, ' ');
    return "#!" + line.substr(0, optionsStart) + options + "\n";
}

WorldWriter EncodeWorld() {
    const MapSection map = BuildMapSection();
    const std::vector<ResourceRef> pops = CompileMapPops();

    WorldWriter writer;
    WriteWorldHeader(ChooseHeader(), writer);
    WriteMapSize(map.size, writer);
    for (const MapRun& run : map.runs) WriteMapRun(run, writer);
    WriteWorldTables(pops, writer);
    writer.WriteU32(static_cast<uint32_t>(map.placements.size()));
    for (const MapPlacement placement : map.placements) WriteMapPlacement(placement, writer);
    WriteWorldSettings(Database().settings, writer);
    Resources().table.Write(writer, writer.format.largeIds);
    return writer;
}

}  // namespace

void WriteWorldFile(const std::string& worldPath, const std::string& symbolPath) {
    platform::ReplacementFile file = BeginReplacingFile(worldPath);
    if (!file.Stream()) {
        BuilderError(nullptr, "cannot open file %s", worldPath.c_str());
        return;
    }
    Publics().Write(symbolPath);
    AdviseMapFormat();
    const std::string executor = ExecutorLine();
    const WorldWriter world = EncodeWorld();
    if (Diagnostics().errorLevel != ErrorLevel::kNone) return;

    bool isWritten = true;
    for (const std::string_view bytes : {std::string_view(executor), AsText(world.Bytes())}) {
        isWritten = isWritten && platform::WriteToStream(file.Stream(), bytes.data(), bytes.size()) == bytes.size();
    }
    if (!isWritten || !file.Commit()) BuilderError(nullptr, "cannot write to %s", worldPath.c_str());
}

}  // namespace orvak::builder
