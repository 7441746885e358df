#pragma once

#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// `name = value` in the body of a type, for a built-in var.
struct Setting {
    const SyntaxNode& type;
    const SyntaxNode& target;
    const SyntaxNode& source;
    StringId name;
    Value value;
};

/// Reports a value that the var cannot be given at compile time.
void CheckSetting(const Generation& compile, const Setting& setting);

/// Checks and applies `name = value` in the body of `/savefile`. False for a var that is no setting of savefiles.
[[nodiscard]] bool ApplySavefileSetting(const Generation& compile, const SyntaxNode& statement);

}  // namespace orvak::builder
