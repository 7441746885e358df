/*
 * Gives the editor services around a compile: standard definitions, facts about a world file, the
 * hub libraries in use, access to cached resources and the list of source files. The calls that
 * use the compilation first call `BecomeHost`; the others work from their arguments alone.
 * `ImportResources` is the one that replaces a file of the caller's choice, and it does so through
 * a draft.
 */
#include "api/zalk_builder.h"
#include "builder/database/resource_files.h"
#include "builder/definitions/definitions_pass.h"
#include "builder/driver/compilation.h"
#include "builder/driver/standard_definitions.h"
#include "builder/editor/hub_libraries.h"
#include "builder/editor/world_file_info.h"
#include "platform/files/file_system.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/strings/text_functions.h"

// The facade's services around a compile.

namespace orvak {

using namespace builder;

namespace {

/// The stream of the cache that holds the entry, at the entry's data.
std::FILE* StreamAtData(Reporter& report, InCache<CacheEntry> found) {
    // A missing entry and a cache without a stream are reported alike, so callers need only test
    // for null.
    if (!found || !found.cache->Stream()) {
        report.Error(nullptr, "failed to read from cache");
        return nullptr;
    }
    std::FILE* stream = found.cache->Stream();
    if (std::fseek(stream, found->DataPosition(), SEEK_SET) != 0) {
        report.Error(nullptr, "failed to read from cache");
        return nullptr;
    }
    // This is the cache's own stream and not a copy, so a caller must not close it, and should
    // read before something else moves its position.
    return stream;
}

}  // namespace

std::string ZalkBuilder::StdDefQX() {
    return std::string(StandardDefinitions());
}

bool ZalkBuilder::GetInfoDB(const char* path, uint32_t* version, bool* debug) {
    const std::optional<WorldFileInfo> info = ReadWorldFileInfo(ViewOf(path));
    // Both outputs are optional. On failure they are still set, to 0 and false, so the caller does
    // not read leftovers.
    if (version) *version = info ? info->version : 0;
    if (debug) *debug = info && info->debug;
    return info.has_value();
}

int ZalkBuilder::MakeIncludeFile() {
    BecomeHost();
    return WriteIncludeFile(compilation->lexer, compilation->report) ? 1 : 0;
}

std::optional<std::string> ZalkBuilder::LocateSourceFileHubPackage(const char* path) {
    const std::optional<HubLibrary> library = FindHubLibraryOf(ViewOf(path));
    return library ? std::optional(library->hubPath) : std::nullopt;
}

uint32_t ZalkBuilder::ImportResources(const char* destination, const char* source) {
    const std::string_view destinationPath = ViewOf(destination);
    const std::string_view sourcePath = ViewOf(source);
    // The source is opened before anything happens to the destination, and the copy is written beside it, so that a
    // failure leaves the old file, and one file cannot be both.
    if (!IsFile(sourcePath) || GetRealPath(sourcePath) == GetRealPath(destinationPath)) return 0;
    Cache from;
    from.Open(sourcePath);
    if (!from.IsOpen()) return 0;

    const std::string draft = std::string(destinationPath) + ".import";
    // A draft left by an interrupted import must not lend its entries to the new one.
    RemoveFile(draft);
    uint32_t count = 0;
    {
        // The inner block ends this cache's life before the draft is renamed or removed.
        Cache to;
        to.Open(draft, CacheFlag::kEncipher);
        if (to.IsOpen() && to.CopyFrom(from, false, Cache::CopyMode::kSkipKnownCrc)) count = to.GetEntryCount();
    }
    from.Close();
    // Zero entries count as failure, whether the draft did not open, the copy failed or the source
    // was empty. The destination then stays as it was.
    if (count == 0 || !platform::Rename(draft, std::string(destinationPath))) {
        RemoveFile(draft);
        return 0;
    }
    return count;
}

std::FILE* ZalkBuilder::LookupCache(uint32_t id, uint32_t* size) {
    BecomeHost();
    const InCache<CacheEntry> found = compilation->resources->table.GetEntryAndCache(id);
    std::FILE* stream = StreamAtData(compilation->report, found);
    // `size` is written only together with a usable stream.
    if (stream && size) *size = found->size;
    return stream;
}

std::FILE* ZalkBuilder::LookupCacheByCRC(uint32_t crc) {
    BecomeHost();
    return StreamAtData(compilation->report, compilation->resources->table.FindEntryByCrc(crc));
}

std::vector<std::string> ZalkBuilder::GetSourceFileList() {
    BecomeHost();
    std::vector<std::string> files;
    const ZalkBuilderLexer& lexer = compilation->lexer;
    // The compile's own files come first, then the project files, then the referenced ones. An
    // empty path marks the end of the lexer's files.
    for (FileIndex file = 0; !lexer.GetSourceFiles().PathOf(file).empty(); ++file)
        files.push_back(lexer.GetSourceFiles().PathOf(file));
    for (const ProjectFile& file : compilation->projectFiles) files.push_back(file.fullPath);
    const std::vector<std::string>& referenced = compilation->resources->referencedFiles;
    // Referenced files are listed from last to first, without the project folder in front.
    for (auto file = referenced.rbegin(); file != referenced.rend(); ++file)
        files.push_back(lexer.GetSourceFiles().StripProjectDir(*file));
    return files;
}

uint32_t ZalkBuilder::GotoRoot() {
    BecomeHost();
    // The root's path is a single slash. Interning it yields the same id on each call, so callers
    // can compare ids.
    const Symbol root[] = {Symbol::kPathSlash};
    return compilation->tree.paths.Intern(root).id;
}

void ZalkBuilder::TouchRoot() {
    BecomeHost();
    ResetNodeStates(compilation->tree.root);
}

}  // namespace orvak
