/*
 * Implements the host's interface on top of a compile that copies of a builder share. A load
 * parses the project, generates the world and reads its maps, stopping at the first stage that
 * leaves errors; saving then writes out what the compile holds. Calls that do such work first make
 * this builder the host and reset the error level, so that their result speaks for this call.
 * Options, macros and warning levels are only stored, and take effect when a later parse or
 * generation reads them.
 */
#include "api/zalk_builder.h"

#include <memory>
#include <string>
#include <vector>

#include "builder/diagnostics/warning_states.h"
#include "builder/driver/compilation.h"
#include "builder/driver/file_kinds.h"
#include "builder/driver/generation_stage.h"
#include "builder/driver/parse_stage.h"
#include "builder/maps/map_file.h"
#include "builder/output/world_file_writer.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"

namespace orvak {

using namespace builder;

namespace {

std::string FileNameOf(std::string_view path) {
    return std::string(GetFileName(path));
}

// "maps/town.qxm" gives "town": the folder is dropped, so generated files are named for the
// working folder.
std::string BaseNameOf(std::string_view path) {
    return FileNameOf(ExtReplace(path, kInputExtensions, ""));
}

// Either half of the pair may be given. "maps/town.qxm" looks for the project "maps/town.qxe", and
// "town.qx" for the map "town.qxm". One of the two existing is enough to go on.
bool LoadProject(Compilation& compilation, std::string_view path, bool isUpdate) {
    const bool isMap = ExtCmp(path, kMapExtensions);
    const std::string project = isMap ? ExtReplace(path, kMapExtensions, kProjectExtension) : std::string(path);
    const std::string map = isMap ? std::string(path) : ExtReplace(path, kSourceExtensions, kMapExtension);
    if (!IsFile(project) && !IsFile(map)) {
        compilation.report.PrintError("%s does not exist.\n", project.c_str());
        return false;
    }
    // The pops on the old map are about to mean nothing.
    if (!isUpdate) compilation.host->SetMapSize({});

    // Set before the parse, which reads declarations only in an update, and before the generation,
    // which then does not read the public symbols.
    compilation.options.updateMode = isUpdate;
    ParseProject(compilation, project);
    const DiagnosticState& diagnostics = compilation.diagnostics;
    if (diagnostics.IsClean()) GenerateWorld(compilation, BaseNameOf(path));
    // Maps come after the generation because they are read against the new world's types. An
    // update neither clears the host's map nor loads one.
    if (diagnostics.IsClean() && !isUpdate) LoadProjectMaps(compilation);
    return diagnostics.IsClean();
}

}  // namespace

ZalkBuilder::ZalkBuilder() : compilation(std::make_shared<Compilation>(*this)) {}

ZalkBuilder::~ZalkBuilder() = default;

// Destroys the resources at once and leaves the rest for the process to end with, its destructor
// never run. Copies that share the compile lose their resources too.
void ZalkBuilder::ReleaseForExit() {
    compilation->resources.reset();
    // Still reachable at the exit, so that a leak checker does not count it.
    static auto* const kept = new std::vector<std::shared_ptr<Compilation>>;
    // The move leaves this builder without a compile, so no call that uses one may follow.
    kept->push_back(std::move(compilation));
}

void ZalkBuilder::BecomeHost() {
    compilation->ReportTo(*this);
}

void ZalkBuilder::BeginStep() {
    BecomeHost();
    SetErrDB(kNoErrors);
}

bool ZalkBuilder::LoadDB(const char* path) {
    BeginStep();
    return LoadProject(*compilation, ViewOf(path), false);
}

bool ZalkBuilder::UpdateDB(const char* path) {
    BeginStep();
    return LoadProject(*compilation, ViewOf(path), true);
}

// Generates again from the tree of the last parse; it reads neither the project nor its maps.
bool ZalkBuilder::GenDB(const char* path) {
    BeginStep();
    GenerateWorld(*compilation, BaseNameOf(ViewOf(path)));
    return compilation->diagnostics.IsClean();
}

bool ZalkBuilder::SaveDB(const char* path) {
    BeginStep();
    // Only the extension changes and the folder stays: "a/town.qxe" is saved as "a/town.qxb", with
    // its symbols in "a/town.sym".
    const std::string world = ExtReplace(ViewOf(path), kInputExtensions, kWorldExtension);
    compilation->report.PrintText("saving %s%s\n", FileNameOf(world).c_str(),
                                  compilation->options.debug ? " (DEBUG mode)" : "");
    Compilation& state = *compilation;
    const WorldOutput output{.compile = state.GenerationState(), .publics = state.publics, .host = *state.host};
    WriteWorldFile(output, world, ExtReplace(ViewOf(path), kInputExtensions, kSymbolExtension));
    return compilation->diagnostics.IsClean();
}

void ZalkBuilder::ClearDB() {
    BecomeHost();
    compilation->ClearProject();
    compilation->staleResourceWarnings = 0;
}

// Reads the map against the world already generated. A missing file answers false without a
// message.
bool ZalkBuilder::LoadQXP(const char* path) {
    BeginStep();
    if (!IsFile(ViewOf(path))) return false;
    compilation->report.PrintText("loading %s\n", FileNameOf(path).c_str());
    return LoadMapFile(compilation->GenerationState(), *this, path, MapLoading::kReplace);
}

bool ZalkBuilder::SaveQXP(const char* path) {
    BeginStep();
    compilation->report.PrintText("saving %s\n", FileNameOf(ViewOf(path)).c_str());
    return SaveMapFile(compilation->GenerationState(), *this, ViewOf(path));
}

std::vector<std::string> ZalkBuilder::GetResourceDirs() {
    BecomeHost();
    return ListResourceFolders(compilation->lexer);
}

int8_t ZalkBuilder::GetErrDB() const {
    return ToUnderlying(compilation->diagnostics.errorLevel);
}

void ZalkBuilder::SetErrDB(int8_t level) {
    // The level only rises, so a later, milder result cannot hide an error. `kNoErrors` is the
    // exception and starts over.
    if (level == kNoErrors || level > GetErrDB()) compilation->diagnostics.errorLevel = ErrorLevel{level};
}

void ZalkBuilder::GetErrorCounts(int32_t* errors, int32_t* warnings) const {
    *errors = static_cast<int32_t>(compilation->lexer.GetErrorCount());
    *warnings = static_cast<int32_t>(compilation->lexer.GetWarningCount());
}

// `GenerateWorld` clears this as it reads it, so it holds for one generation and must be set again
// for the next.
void ZalkBuilder::SetReleaseFlag() {
    compilation->options.release = true;
}

// The next generation clears this unless removing the old resource file fails, in which case the
// one after tries again.
void ZalkBuilder::SetCleanCompileFlag() {
    compilation->options.cleanCompile = true;
}

void ZalkBuilder::SetVerboseFlag(bool verbose) {
    compilation->diagnostics.verbose = verbose;
}

void ZalkBuilder::SetVerbosePathFlag(bool fullPaths) {
    compilation->diagnostics.fullPaths = fullPaths;
}

void ZalkBuilder::SetWarnFlags(uint32_t flags) {
    compilation->options.adviseMapFormat = (flags & kAdviseMapFormat) != 0;
}

void ZalkBuilder::SetWarningLevel(const char* name, uint8_t level) {
    // Any level other than ignore and error becomes "warn".
    const char* action = level == kLevelIgnore ? "ignore" : level == kLevelError ? "error" : "warn";
    // Lines pile up in call order and are parsed at the start of each load. The name is not
    // checked here.
    compilation->warningPragmas += StrCat("#pragma ", action, " ", ViewOf(name), "\n");
}

std::vector<std::string> ZalkBuilder::GetWarningNames() {
    std::vector<std::string> names;
    for (const std::string_view name : builder::WarningNames()) names.emplace_back(name);
    return names;
}

void ZalkBuilder::AddCommandLineMacro(const char* name, const char* value) {
    // A null value defines the name with no body. The key is the whole head, so "MAX(a,b)" and
    // "MAX" are separate entries, while the same head given again replaces its value.
    compilation->macros[std::string(ViewOf(name))] = value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace orvak
