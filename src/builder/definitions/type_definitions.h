#pragma once

#include <optional>

#include "builder/definitions/type_bodies.h"
#include "builder/names/generation.h"
#include "builder/names/node_table.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// The cell of a type of this family. The id is taken at once, and its record given the type's path, so that code can
/// name the type long before it is defined. One that was public keeps the id that it has.
ValueCell ReserveType(const Generation& compile, const SyntaxNode& type, ValueKind family);

/// Which mouse events the client is to send for each type, as the procs of the type and its ancestors take them.
/// Worked out once for each type that is asked about; the types' procs must not change meanwhile.
class MouseFlagTable {
public:
    AppearanceFlags Of(SyntaxTree& tree, const SyntaxNode& type);

private:
    NodeTable<AppearanceFlags> known;
};

/// Stores the record of a reserved type whose children are all resolved. Nothing while it has to wait for a proc.
std::optional<TypeInitRecord> DefineType(const Generation& compile, const SyntaxNode& type, MouseFlagTable& mouse);

/// The same for `/world`, which has settings in place of a record.
std::optional<TypeInitRecord> DefineWorld(const Generation& compile, const SyntaxNode& world);

}  // namespace orvak::builder
