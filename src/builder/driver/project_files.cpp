/*
 * Takes the project's own resource, script and interface files into the world's resources. Each
 * loader walks the project's list through one filter by extension and handles a file in a
 * callback, whose answer decides whether the walk goes on. Scripts and interfaces are packed by a
 * shared helper that turns a failure into a message and no id.
 */
#include "builder/driver/project_files.h"

#include "builder/database/resource_files.h"
#include "builder/definitions/script_checks.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/driver/compilation.h"
#include "builder/driver/file_kinds.h"
#include "skin/documents/iface.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"

namespace orvak::builder {
namespace {

/// Packs a file that the project names. A message about it is printed, and then there is no id. A file that is there
/// and could not be packed fails the build, which would otherwise be a world without it.
ResourceId PackProjectFile(Compilation& compilation, const ProjectFile& file) {
    const ResolvedResource resource = compilation.resources->Resolve(file.name);
    if (resource.message) {
        compilation.report.PrintError("%s: %s\n", file.name.c_str(), resource.message);
        // Only a refused file raises the error level; other messages are printed and the build
        // goes on.
        if (resource.isRefused) compilation.report.SetErrorLevel(ErrorLevel::kErrors);
        return kNoId;
    }
    return IdIfType(resource.value, ValueTag::kResource);
}

}  // namespace

void ForEachProjectFile(const Compilation& compilation, const char* extensions,
                        const std::function<bool(const ProjectFile&)>& take) {
    for (const ProjectFile& file : compilation.projectFiles) {
        // Checked before each file, since handling the one before may have halted the compile.
        if (compilation.diagnostics.IsHalted()) return;
        if (!ExtCmp(file.fullPath, extensions)) continue;
        compilation.report.PrintText("loading %s\n", file.name.c_str());
        if (!take(file)) return;
    }
}

void LoadProjectResources(Compilation& compilation) {
    ResourceFiles& resources = *compilation.resources;
    // Each file is opened in a cache of its own that lasts for one turn. One that does not open is
    // passed over, and the rest are still copied.
    ForEachProjectFile(compilation, kResourceExtension, [&resources](const ProjectFile& file) {
        Cache project;
        project.Open(file.fullPath);
        // A failure has been reported as a fault of the cache.
        if (project.IsOpen()) {
            (void)resources.table.MainCache().CopyFrom(project, false, Cache::CopyMode::kSkipKnownNameAndCrc);
        }
        return true;
    });
}

std::vector<ResourceId> LoadProjectScripts(Compilation& compilation) {
    std::vector<ResourceId> scripts;
    // One parser reads all the scripts, so the file and source name must be set anew before each
    // load.
    CompileScriptParser parser(compilation.report, compilation.lexer, *compilation.resources);
    ForEachProjectFile(compilation, kScriptExtension, [&](const ProjectFile& file) {
        const ResourceId script = PackProjectFile(compilation, file);
        // A script that could not be packed is not parsed and gets no place in the list, but the
        // next ones are still taken.
        if (script == kNoId) return true;
        parser.printer.scriptFile = compilation.lexer.GetSourceFiles().Find(GetRealPath(file.fullPath));
        parser.SetSourceName(file.name, 0);
        parser.Load(file.fullPath.c_str());
        scripts.push_back(script);
        return true;
    });
    return scripts;
}

ResourceId LoadProjectInterface(Compilation& compilation) {
    // Each interface file overwrites this, so of two the second counts. If the last one cannot be
    // packed the result is `kNoId`, even when an earlier one was.
    ResourceId interface = kNoId;
    ResourceFiles& resources = *compilation.resources;
    // Resolving a name is what brings that file into the resources; only the message goes back to
    // the interface's compiler.
    const SkinFileResolver resolveFile = [&resources](std::string_view name) {
        return resources.Resolve(name).message;
    };
    ForEachProjectFile(compilation, kInterfaceExtension, [&](const ProjectFile& file) {
        const char* message = nullptr;
        (void)IFace::Compile(file.fullPath, message, resolveFile);
        if (message) compilation.report.PrintError("%s: %s\n", file.name.c_str(), message);
        // The file is packed whether or not compiling it gave a message.
        interface = PackProjectFile(compilation, file);
        return true;
    });
    return interface;
}

}  // namespace orvak::builder
