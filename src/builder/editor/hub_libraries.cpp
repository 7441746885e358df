/*
 * Traces source files back to the installed hub libraries they come from, and records those that a
 * compile uses in `include.txt`. Each file's real path is compared with the library folders named
 * in the MyHub settings; the hits are merged into a list without duplicates and then written as
 * text.
 */
#include "builder/editor/hub_libraries.h"

#include <algorithm>
#include <list>

#include "builder/diagnostics/diagnostics.h"
#include "utils/addresses/query_params.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

constexpr const char* kIncludeFile = "include.txt";

// Trailing slashes are cut, but a lone `/` stays, so a root folder does not shrink to empty text.
std::string LibraryFolder(std::string_view hubPath) {
    std::string folder = GetMyHubFile("", "lib", hubPath);
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder;
}

/// Newest library first; a library met again keeps the higher version.
void NoteLibrary(std::list<HubLibrary>& libraries, HubLibrary library) {
    const auto known = std::ranges::find(libraries, library.hubPath, &HubLibrary::hubPath);
    if (known == libraries.end()) return libraries.push_front(std::move(library));
    known->version = std::max(known->version, library.version);
}

std::string IncludeText(const std::list<HubLibrary>& libraries) {
    std::string text;
    for (const HubLibrary& library : libraries) {
        // Version 0 means that the settings gave none, and the line is then the bare path. A
        // library `shapes` of version 3 gives `shapes version=3`.
        text += library.version != 0 ? StrCat(library.hubPath, " version=", std::to_string(library.version), "\n")
                                     : library.hubPath + "\n";
    }
    return text;
}

}  // namespace

std::optional<HubLibrary> FindHubLibraryOf(std::string_view path) {
    const std::string realPath = GetRealPath(path);
    for (const std::string& key : EnumConfigOptions(ConfigSetEnum::kMyHub)) {
        QueryParams params;
        params.ParseParamStr(GetConfig(key, "", ConfigSetEnum::kMyHub));
        if (params.GetParam("type") != "lib") continue;
        const std::string hubPath(params.GetParam("hubpath"));
        // Both sides are resolved first, since a resolved path need not match the folder as the
        // settings spell it. The first library that holds the file wins.
        if (PathIsUnder(realPath, GetRealPath(LibraryFolder(hubPath)))) {
            return HubLibrary{hubPath, params.GetIntParam("version", 0)};
        }
    }
    return std::nullopt;
}

bool WriteIncludeFile(const ZalkBuilderLexer& lexer, const Reporter& report) {
    std::list<HubLibrary> libraries;
    // File indices are taken to run from 0 without gaps; the first empty path ends the loop.
    for (FileIndex file = 0; !lexer.GetSourceFiles().PathOf(file).empty(); ++file) {
        if (auto library = FindHubLibraryOf(lexer.GetSourceFiles().RealPathOf(file)))
            NoteLibrary(libraries, std::move(*library));
    }
    if (libraries.empty()) {
        // A file from an earlier compile would still name libraries that are no longer used.
        // Having no libraries counts as success.
        RemoveFile(kIncludeFile);
        return true;
    }
    if (!WriteWholeFile(kIncludeFile, IncludeText(libraries))) {
        InternalBugPrinter("Failed to open include.txt\n");
        return false;
    }
    report.PrintText("saving include.txt\n");
    return true;
}

}  // namespace orvak::builder
