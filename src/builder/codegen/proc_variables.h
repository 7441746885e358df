#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/code/proc_record.h"

namespace orvak::builder {

/// The arguments and locals of the proc being compiled, which code names by their indexes.
class ProcVariables {
public:
    /// A variable that is only ever stored into counts as unused.
    enum class Usage : bool { kStoreOnly, kRead };

    uint32_t AddArgument(const ProcArgument& argument);
    uint32_t AddLocal(const SyntaxNode& declaration, StringId name);

    // The last one of that name, since blocks side by side may each declare it.
    std::optional<uint32_t> FindArgument(StringId name, Usage usage);
    std::optional<uint32_t> FindLocal(StringId name, Usage usage);

    /// Takes over the names of another proc's arguments, for a proc that computes the choices of the next one.
    void CopyArgumentNames(const ProcVariables& other);
    void DropLastArgumentIfUnused();

    /// Enters both lists into the database and the record, and warns of unused locals.
    void Store(const Generation& compile, ProcRecord& record) const;

private:
    struct Argument {
        ProcArgument entry;
        bool used = false;
    };

    struct Local {
        StringId name;
        const SyntaxNode* declaration;
        bool used = false;
    };

    std::vector<Argument> arguments;
    std::vector<Local> locals;
};

}  // namespace orvak::builder
