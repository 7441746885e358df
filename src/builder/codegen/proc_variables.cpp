/*
 * Numbers the arguments and locals of a proc while its code is compiled, and enters them in its
 * record at the end. A variable's index is its position in its list, so entries must keep their
 * places once code has named them. Lookups note which variables are read, and Store relies on
 * those notes when it warns of locals.
 */
#include "builder/codegen/proc_variables.h"

#include <algorithm>

#include "builder/database/definition_ops.h"
#include "builder/diagnostics/diagnostics.h"

namespace orvak::builder {
namespace {

// Walks from the back: an empty list ends at once, and three entries are tried as 2, 1, 0. Because
// the flag is or-ed, a later store leaves an earlier read noted.
template <typename Variable, typename Matches>
std::optional<uint32_t> UseLast(std::vector<Variable>& variables, ProcVariables::Usage usage, Matches matches) {
    for (size_t index = variables.size(); index-- > 0;) {
        if (!matches(variables[index])) continue;
        variables[index].used |= usage == ProcVariables::Usage::kRead;
        return static_cast<uint32_t>(index);
    }
    return std::nullopt;
}

}  // namespace

uint32_t ProcVariables::AddArgument(const ProcArgument& argument) {
    arguments.push_back({argument});
    return static_cast<uint32_t>(arguments.size() - 1);
}

// The declaration's address identifies a local, not its name. Two blocks that each declare `i` get
// 0 and 1, while the same declaration compiled again gets its first index back.
uint32_t ProcVariables::AddLocal(const SyntaxNode& declaration, StringId name) {
    const auto known = std::ranges::find(locals, &declaration, &Local::declaration);
    if (known != locals.end()) return static_cast<uint32_t>(known - locals.begin());
    locals.push_back({name, &declaration});
    return static_cast<uint32_t>(locals.size() - 1);
}

std::optional<uint32_t> ProcVariables::FindArgument(StringId name, Usage usage) {
    return UseLast(arguments, usage, [&](const Argument& argument) { return argument.entry.name == name; });
}

std::optional<uint32_t> ProcVariables::FindLocal(StringId name, Usage usage) {
    return UseLast(locals, usage, [&](const Local& local) { return local.name == name; });
}

// `other` must be a different object, since adding entries may move the vector being walked.
void ProcVariables::CopyArgumentNames(const ProcVariables& other) {
    for (const Argument& argument : other.arguments) AddArgument({.name = argument.entry.name, .types = {}});
}

// Needs at least one argument. Removing the last one leaves the indexes of the others as they are.
void ProcVariables::DropLastArgumentIfUnused() {
    if (!arguments.back().used) arguments.pop_back();
}

void ProcVariables::Store(const Generation& compile, ProcRecord& record) const {
    std::vector<uint32_t> words;
    words.reserve(std::max(arguments.size() * ProcArgument::kWords, locals.size()));
    for (const Argument& argument : arguments) {
        for (const uint32_t word : EncodeProcArgument(argument.entry)) words.push_back(word);
    }
    record.arguments = MakeIdArray(compile.database, compile.report, words);

    words.clear();
    for (const Local& local : locals) {
        words.push_back(local.name);
        if (!local.used)
            compile.report.Diagnostic(local.declaration, Warning::kUnusedVar, "variable defined but not used");
    }
    record.locals = MakeIdArray(compile.database, compile.report, words);
}

}  // namespace orvak::builder
