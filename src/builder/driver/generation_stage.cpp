#include "builder/driver/generation_stage.h"

#include <algorithm>
#include <utility>

#include "builder/database/definition_ops.h"
#include "builder/definitions/definitions_pass.h"
#include "builder/definitions/type_families.h"
#include "builder/definitions/type_values.h"
#include "builder/driver/compilation.h"
#include "builder/driver/file_kinds.h"
#include "builder/driver/project_files.h"
#include "builder/maps/map_file.h"
#include "builder/maps/map_reader.h"
#include "utils/files/files.h"
#include "world_format/records/world_file_hold.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kMaxWalks = 10001;

void Announce(const Compilation& compilation, const char* stage) {
    if (compilation.diagnostics.verbose) compilation.report.PrintText("%s\n", stage);
}

/// Whether another process, such as a running world, has the resource file open. The file is left closed.
bool IsResourceFileHeld(Cache& cache, const std::string& path) {
    cache.Open(path, CacheFlag::kWipeWhenCorrupt);
    const bool held = !cache.BeginBatch();
    cache.EndBatch();
    cache.Close();
    return held;
}

void OpenResourceFile(Compilation& compilation, const std::string& path) {
    CompileOptions& options = compilation.options;
    Cache& cache = compilation.resources->table.MainCache();
    // A build afresh leaves a file that a running world reads its resources from as it is, for `HoldResourceFile` to
    // refuse, rather than remove it from under the world.
    options.cleanCompile =
        options.cleanCompile && IsFile(path) && !IsResourceFileHeld(cache, path) && !RemoveFile(path);
    if (options.cleanCompile) compilation.report.Error(nullptr, "Failed to remove '%s'", path.c_str());
    compilation.resources->table.OpenMain(path, CacheFlag::kWipeWhenCorrupt);
    compilation.resources->folders = ListResourceFolders(compilation.lexer);
}

void ReportFileInUse(Compilation& compilation, const std::string& name) {
    compilation.report.Error(nullptr, "'%s' is in use by a running world or another build: stop it, then build again",
                             name.c_str());
}

/// A resource file that a running world has open cannot take what the build packs, and a world file written without
/// those resources would lack them: the build ends here, with an error that says why, rather than as a success that
/// misses files or names them as missing.
bool HoldResourceFile(Compilation& compilation, const std::string& name) {
    Cache& cache = compilation.resources->table.MainCache();
    if (cache.BeginBatch()) return true;
    ReportFileInUse(compilation, name);
    return false;
}

/// A world with no resources holds no resource file, but it holds its world file: the build refuses that as well, so
/// that a project is never built while its world runs, whatever it has.
std::unique_ptr<platform::LockFile> HoldWorldFileAlone(Compilation& compilation, const std::string& name) {
    std::unique_ptr<platform::LockFile> hold = orvak::HoldWorldFile(name, platform::LockMode::kExclusive);
    if (!hold && IsFile(name)) ReportFileInUse(compilation, name);
    return hold;
}

void PrepareTree(Compilation& compilation, const std::string& symbolPath) {
    SyntaxNode& root = compilation.tree.root;
    if (compilation.tree.types.world) ResetNodeStates(root);
    BuildRootTypes(compilation.tree);
    WorldSettings& settings = compilation.database.settings;
    settings.scriptFiles = LoadProjectScripts(compilation);
    settings.interfaceFile = LoadProjectInterface(compilation);
    Announce(compilation, "Assigning parent types");
    const Generation compile = compilation.GenerationState();
    AssignParentTypes(compile);
    BuildDeclarationTables(compilation.names);
    if (!compilation.options.updateMode) compilation.publics.Read(compile, symbolPath);
}

void RunWalks(Compilation& compilation, DefinitionsPass& pass) {
    for (uint32_t walk = 1; !compilation.diagnostics.IsHalted(); ++walk) {
        if (compilation.diagnostics.verbose) compilation.report.PrintText("Generation pass #%u\n", walk);
        if (walk > kMaxWalks) {
            compilation.report.Error(nullptr, "compiler passed out (please report this bug)");
            return;
        }
        if (!pass.Walk()) return;
    }
}

/// The project's own choices replace these.
void SetWorldDefaults(Compilation& compilation, const std::string& name) {
    const RootTypes& types = compilation.tree.types;
    WorldSettings& settings = compilation.database.settings;
    settings.name = EnterText(compilation.database, compilation.report, name);
    settings.mob = types.mob->IsResolved() ? uint32_t{types.mob->cell.word} : kNoId;
    const Generation compile = compilation.GenerationState();
    settings.turf = TypeIdOfNode(compile, *types.turf);
    settings.area = TypeIdOfNode(compile, *types.area);
}

void StoreGlobals(WorldDatabase& database, CodeGen& globalInit) {
    if (globalInit.code.Size() > 0) {
        globalInit.Finish();
        database.settings.initProc = database.AddProc(globalInit.record);
    }
    database.globalVarList = MakeIdArray(database, globalInit.compile.report, database.BuildGlobalVarList());
}

void TellHostAboutWorld(const Compilation& compilation) {
    const WorldDatabase& database = compilation.database;
    const WorldSettings& settings = database.settings;
    ZalkBuilder& host = *compilation.host;
    host.SetMapIconSize(settings.iconWidth, settings.iconHeight);
    host.SetMapFormat(settings.mapFormat.bits);
    host.SetMovementMode(ToUnderlying(GetMovementMode(database.secondFlags)));
    host.SetDefaultTurfArea(database.DefaultTurfPop(), database.DefaultAreaPop());
}

/// Gives the map that size, new and blank or grown, unless it is too large.
void SizeMap(Compilation& compilation, MapSize size, MapLoading loading) {
    ZalkBuilder& host = *compilation.host;
    if (!IsLoadableMapSize(size.x, size.y, size.z)) {
        compilation.report.Error(nullptr, "map is too large");
    } else if (loading == MapLoading::kGrow) {
        host.ResizeMap(size);
    } else {
        host.SetMapSize(size);
    }
}

/// `maxx`, `maxy` and `maxz` make a blank map where there is none.
void MakeDefaultMap(Compilation& compilation) {
    const MapSize wanted = compilation.database.mapSize;
    if (wanted == MapSize{} || compilation.host->GetMapSize() != MapSize{}) return;
    const auto side = [](uint16_t length) { return std::max<uint16_t>(length, 1); };
    SizeMap(compilation, {side(wanted.x), side(wanted.y), side(wanted.z)}, MapLoading::kReplace);
}

/// With map files, the settings only add room beyond the files' own: more columns, rows and levels above.
void GrowMapToSettings(Compilation& compilation) {
    const MapSize wanted = compilation.database.mapSize;
    const MapSize loaded = compilation.host->GetMapSize();
    const MapSize size{std::max(loaded.x, wanted.x), std::max(loaded.y, wanted.y), std::max(loaded.z, wanted.z)};
    if (size != loaded) SizeMap(compilation, size, MapLoading::kGrow);
}

}  // namespace

void GenerateWorld(Compilation& compilation, const std::string& baseName) {
    CompileOptions& options = compilation.options;
    options.debug = !std::exchange(options.release, false) && compilation.lexer.IsMacroDefined(Symbol::kDebug);
    compilation.ClearWorld();
    const std::string resourceFile = baseName + kResourceExtension;
    OpenResourceFile(compilation, resourceFile);
    const ResourceBatch batch(*compilation.resources);
    if (!HoldResourceFile(compilation, resourceFile)) return;
    const std::string worldFile = baseName + kWorldExtension;
    const std::unique_ptr<platform::LockFile> worldHold = HoldWorldFileAlone(compilation, worldFile);
    if (!worldHold && IsFile(worldFile)) return;
    LoadProjectResources(compilation);
    compilation.diagnostics.generationErrors = 0;
    PrepareTree(compilation, baseName + kSymbolExtension);

    const Generation compile = compilation.GenerationState();
    DefinitionsPass pass(compile, compilation.publics);
    RunWalks(compilation, pass);
    if (compilation.diagnostics.IsHalted()) return;
    ReportUnfinishedNodes(compile, compilation.tree.root);

    Announce(compilation, "Processing objects");
    SetWorldDefaults(compilation, baseName);
    GenerateTypeInitValues(compile, pass.bodies, compilation.publics, *compilation.host);
    StoreGlobals(compilation.database, pass.globalInit);
    TellHostAboutWorld(compilation);
    MakeDefaultMap(compilation);
}

void LoadProjectMaps(Compilation& compilation) {
    MapLoading loading = MapLoading::kReplace;
    ZalkBuilder& host = *compilation.host;
    const Generation compile = compilation.GenerationState();
    ForEachProjectFile(compilation, kMapExtensions, [&](const ProjectFile& file) {
        // The first file replaces the blank map that `maxx`, `maxy` and `maxz` may have made, from the first level up;
        // stacked above that map, it would leave a blank level under the project's own map.
        const uint16_t firstLevel = loading == MapLoading::kReplace ? 0 : host.GetMapSize().z;
        if (LoadMapFile(compile, host, file.fullPath, std::exchange(loading, MapLoading::kGrow), firstLevel))
            return true;
        compilation.report.PrintError("Failed to load map file %s.\n", file.fullPath.c_str());
        compilation.report.SetErrorLevel(ErrorLevel::kErrors);
        return false;
    });
    if (loading == MapLoading::kGrow && compilation.diagnostics.IsClean()) GrowMapToSettings(compilation);
}

}  // namespace orvak::builder
