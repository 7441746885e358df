#include "builder/driver/generation_stage.h"

#include <algorithm>
#include <utility>

#include "builder/database/definition_ops.h"
#include "builder/database/host.h"
#include "builder/definitions/definitions_pass.h"
#include "builder/definitions/type_families.h"
#include "builder/definitions/type_values.h"
#include "builder/driver/compilation.h"
#include "builder/driver/file_kinds.h"
#include "builder/driver/project_files.h"
#include "builder/maps/map_file.h"
#include "builder/maps/map_reader.h"
#include "utils/files/files.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kMaxWalks = 10001;

void Announce(const char* stage) {
    if (Diagnostics().verbose) BuilderPrintText("%s\n", stage);
}

void OpenResourceFile(const std::string& path) {
    CompileOptions& options = Options();
    options.cleanCompile = options.cleanCompile && IsFile(path) && !RemoveFile(path);
    if (options.cleanCompile) BuilderError(nullptr, "Failed to remove '%s'", path.c_str());
    Resources().table.OpenMain(path, CacheFlag::kWipeWhenCorrupt);
    Resources().folders = ListResourceFolders();
}

void PrepareTree(const std::string& symbolPath) {
    SyntaxNode& root = Tree().root;
    if (Tree().types.world) ResetNodeStates(root);
    BuildRootTypes();
    WorldSettings& settings = Database().settings;
    settings.scriptFiles = LoadProjectScripts();
    settings.interfaceFile = LoadProjectInterface();
    Announce("Assigning parent types");
    AssignParentTypes();
    BuildDeclarationTables();
    if (!Options().updateMode) Publics().Read(symbolPath);
}

void RunWalks(DefinitionsPass& pass) {
    for (uint32_t walk = 1; !BuilderIsHalted(); ++walk) {
        if (Diagnostics().verbose) BuilderPrintText("Generation pass #%u\n", walk);
        if (walk > kMaxWalks) {
            BuilderError(nullptr, "compiler passed out (please report this bug)");
            return;
        }
        if (!pass.Walk()) return;
    }
}

/// The project's own choices replace these.
void SetWorldDefaults(const std::string& name) {
    const RootTypes& types = Tree().types;
    WorldSettings& settings = Database().settings;
    settings.name = EnterText(name);
    settings.mob = types.mob->IsResolved() ? types.mob->cell.word : kNoId;
    settings.turf = TypeIdOfNode(*types.turf);
    settings.area = TypeIdOfNode(*types.area);
}

void StoreGlobals(CodeGen& globalInit) {
    WorldDatabase& database = Database();
    if (globalInit.code.Size() > 0) {
        globalInit.Finish();
        database.settings.initProc = database.AddProc(globalInit.record);
    }
    database.globalVarList = MakeIdArray(database.BuildGlobalVarList());
}

void TellHostAboutWorld() {
    const WorldDatabase& database = Database();
    const WorldSettings& settings = database.settings;
    ZalkBuilder& host = Host();
    host.SetMapIconSize(settings.iconWidth, settings.iconHeight);
    host.SetMapFormat(settings.mapFormat.bits);
    host.SetMovementMode(ToUnderlying(GetMovementMode(database.secondFlags)));
    host.SetDefaultTurfArea(database.DefaultTurfPop(), database.DefaultAreaPop());
}

/// `maxx`, `maxy` and `maxz` make a blank map where there is none.
void MakeDefaultMap() {
    const MapSize wanted = Database().mapSize;
    if (wanted == MapSize{} || Host().GetMapSize() != MapSize{}) return;
    const auto side = [](uint16_t length) { return std::max<uint16_t>(length, 1); };
    const MapSize size{side(wanted.x), side(wanted.y), side(wanted.z)};
    if (IsLoadableMapSize(size.x, size.y, size.z)) {
        Host().SetMapSize(size);
    } else {
        BuilderError(nullptr, "map is too large");
    }
}

}  // namespace

void GenerateWorld(const std::string& baseName) {
    Options().debug = !std::exchange(Options().release, false) && Lexer().IsMacroDefined(Symbol::kDebug);
    ActiveCompilation().ClearWorld();
    OpenResourceFile(baseName + kResourceExtension);
    const ResourceBatch batch;
    LoadProjectResources();
    Diagnostics().generationErrors = 0;
    PrepareTree(baseName + kSymbolExtension);

    DefinitionsPass pass;
    RunWalks(pass);
    if (BuilderIsHalted()) return;
    ReportUnfinishedNodes(Tree().root);

    Announce("Processing objects");
    SetWorldDefaults(baseName);
    GenerateTypeInitValues(pass.bodies);
    StoreGlobals(pass.globalInit);
    TellHostAboutWorld();
    MakeDefaultMap();
}

void LoadProjectMaps() {
    MapLoading loading = MapLoading::kReplace;
    ForEachProjectFile(kMapExtensions, [&loading](const ProjectFile& file) {
        if (LoadMapFile(file.fullPath, std::exchange(loading, MapLoading::kGrow), Host().GetMapSize().z)) return true;
        BuilderPrintError("Failed to load map file %s.\n", file.fullPath.c_str());
        BuilderSetErrorLevel(ErrorLevel::kErrors);
        return false;
    });
}

}  // namespace orvak::builder
