#pragma once

#include "builder/database/compile_options.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {

/// The parts of a compile that the stages after the parse work on: the definitions pass, the code generator, the
/// built-in calls, the map reader and the map editor. The compile owns them and makes one of these for each stage that
/// it starts; the stage keeps it and hands it, or the parts of it that they need, to its helpers.
struct Generation {
    CompileOptions& options;
    ZalkBuilderLexer& lexer;
    Reporter& report;
    SyntaxTree& tree;
    NameTables& names;
    WorldDatabase& database;
    ResourceFiles& resources;
};

}  // namespace orvak::builder
