#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "builder/codegen/code_gen.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/value_words.h"

namespace orvak::builder {

/// What one type's body, or that of `/world`, says about vars.
struct TypeInitRecord {
    const SyntaxNode* node = nullptr;
    std::vector<KeyedValue> builtinValues;  ///< By name, in source order. They have passed their checks.
    std::vector<KeyedValue> overrides;      ///< Of vars that the project declared, by var definition id.
    std::vector<uint32_t> declarations;     ///< As `TypeRecord::declarations` holds them.
    std::unique_ptr<CodeGen> initCode;      ///< The hidden init proc, if any value must be built for each object.

    CodeGen& InitCode(const Generation& compile);
    /// Has the init proc give the var of each new object this value.
    void EmitInit(const Generation& compile, StringId name, Value value);
};

/// Reads the assignments and `var` blocks among the type's children, which must be resolved.
TypeInitRecord ProcessTypeBodyVars(const Generation& compile, const SyntaxNode& type);

}  // namespace orvak::builder
