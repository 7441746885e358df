#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "builder/database/string_table.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"

// Small steps that the definitions pass, the code generator and the map reader share. Each reports its own failure as a
// compile error and answers `kNoId` or false, with which the caller carries on.

namespace orvak::builder {

struct SyntaxNode;

/// As the `most` of `CheckArgumentCount`.
inline constexpr size_t kNoMaximum = 0;

enum class EmptyArguments : bool { kRefused, kAllowed };

bool CheckArgumentCount(Reporter& report, const SyntaxNode& call, size_t least, size_t most,
                        EmptyArguments empty = EmptyArguments::kRefused);

/// Null past the end, and for an argument that was left out.
SyntaxNode* GetArgument(const SyntaxNode& call, size_t index);

bool HasUnresolvedDescendant(const SyntaxNode& node);

/// Reports that a table of the world is full.
void ReportTableFull(Reporter& report, const char* table);

IdArrayId MakeIdArray(WorldDatabase& database, Reporter& report, std::span<const uint32_t> ids);
/// The same, but an empty list needs no array and gives `kNoId`.
IdArrayId MakeIdArrayFromList(WorldDatabase& database, Reporter& report, std::span<const uint32_t> ids);

StringId EnterText(WorldDatabase& database, Reporter& report, std::string_view text, Keep keep = Keep::kIfUsed);

/// Enters a text as written between double quotes, with its escapes and text macros converted. Mistakes in them are
/// reported at `node`, which may be null.
StringId EnterTextLiteral(WorldDatabase& database, Reporter& report, const SyntaxNode* node, std::string_view source);

/// Enters the name that players see for a proc or a type: underscores become blanks, except in an operator's.
StringId EnterProcName(WorldDatabase& database, Reporter& report, std::string_view name, Keep keep);

}  // namespace orvak::builder
