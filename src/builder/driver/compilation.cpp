/*
 * Wires the parts of a compile together and resets them. Messages and included files reach it
 * through callbacks, while the parser and the generation get bundles made afresh from its members.
 * Clearing the project also clears the world, but clearing the world keeps the tree and the
 * project's files.
 */
#include "builder/driver/compilation.h"

#include <algorithm>

#include "builder/parser/parser.h"

namespace orvak::builder {

Compilation::Compilation(ZalkBuilder& builder) : host(&builder) {
    // The callbacks read `host` when they run, so `ReportTo` redirects them without setting them
    // again.
    diagnostics.outputText = [this](const char* text) { host->OutputText(text); };
    diagnostics.outputError = [this](const char* text) { host->OutputError(text); };
    diagnostics.noteUndefinedType = [this](const char* path) { host->NoteUndefinedType(path); };
    lexer.addProjectFile = [this](const char* path) { AddProjectFile(path); };
}

Compilation::~Compilation() = default;

void Compilation::ReportTo(ZalkBuilder& builder) {
    host = &builder;
}

void Compilation::ClearProject() {
    ClearWorld();
    projectFiles.clear();
    editor.probe = nullptr;
    diagnostics.warnings = {};
    BeginParse(ParsingState());
}

void Compilation::ClearWorld() {
    publics = {};
    resources.emplace(lexer, staleResourceWarnings);
    database = {};
    names = {};
}

ParseState Compilation::ParsingState() {
    return {lexer, tree, report};
}

Generation Compilation::GenerationState() {
    return {options, lexer, report, tree, names, database, *resources};
}

void Compilation::AddProjectFile(std::string_view path) {
    // A file included twice keeps its first place.
    if (std::ranges::count(projectFiles, path, &ProjectFile::fullPath) > 0) return;
    projectFiles.push_back({lexer.GetSourceFiles().StripProjectDir(path), std::string(path)});
}

}  // namespace orvak::builder
