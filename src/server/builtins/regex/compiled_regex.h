/*
 * Keeps a compiled program behind a shared pointer in the internal object that a datum's `_binobj`
 * var refers to, so that several datums can use one program.
 */
#pragma once

#include <memory>

#include "server/model/objects/variables.h"
#include "server/model/tables/small_records.h"
#include "utils/regex/regex_program.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {

using SharedRegexProgram = std::shared_ptr<const RegexProgram>;

/// The internal object inside a `/regex`.
struct CompiledRegex final : InternalData {
    explicit CompiledRegex(SharedRegexProgram program) : program(std::move(program)) {}

    SharedRegexProgram program;
};

/// Null when the datum has none.
inline SharedRegexProgram RegexProgramOf(Value regex) {
    const auto* compiled =
        GetInternalData<CompiledRegex>(GetVarValueQuiet(regex, FixedName::kBinobj), InternalKind::kRegex);
    // The caller gets a share of its own, which keeps the program alive even if the datum is
    // changed meanwhile.
    return compiled ? compiled->program : nullptr;
}

}  // namespace orvak::server
