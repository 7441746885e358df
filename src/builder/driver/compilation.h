#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/zalk_builder.h"
#include "builder/database/compile_options.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/definitions/public_symbols.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/driver/editor_state.h"
#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"
#include "builder/parser/parser.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {

/// A map, resource, script or interface file that the project includes.
struct ProjectFile {
    std::string name;  ///< From the project's folder.
    std::string fullPath;
};

/// The whole state of the compiler, from the longest-lived to the shortest. The facade hands it to the driver's stages,
/// which hand on the parts that a stage needs: a `ParseState` to the parser, a `Generation` to the stages after it.
/// Nothing reaches it but through them.
class Compilation {
public:
    /// Reports to `builder`.
    explicit Compilation(ZalkBuilder& builder);
    ~Compilation();
    Compilation(const Compilation&) = delete;
    Compilation& operator=(const Compilation&) = delete;

    /// Forgets the parsed project, and with it the generated world.
    void ClearProject();
    void ClearWorld();

    /// What the parser works on.
    ParseState ParsingState();
    /// What the stages after the parse work on, until the world is cleared.
    Generation GenerationState();

    /// Reports to `builder` from now on: copies of a builder share its compile, and each call from one of them starts
    /// here.
    void ReportTo(ZalkBuilder& builder);

    // What the host has asked for.
    ZalkBuilder* host;
    CompileOptions options;
    std::string warningPragmas;
    std::map<std::string, std::optional<std::string>> macros;
    DiagnosticState diagnostics;
    uint32_t staleResourceWarnings = 0;

    // One parse.
    ZalkBuilderLexer lexer{diagnostics};
    Reporter report{diagnostics, lexer};
    SyntaxTree tree;
    std::vector<ProjectFile> projectFiles;  ///< In order of first inclusion.

    // One generation.
    NameTables names;
    WorldDatabase database;
    std::optional<ResourceFiles> resources{std::in_place, lexer, staleResourceWarnings};
    PublicSymbols publics;

    // What the map editor was last told.
    EditorState editor;

private:
    void AddProjectFile(std::string_view path);
};

}  // namespace orvak::builder
