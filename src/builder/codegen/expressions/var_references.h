#pragma once

#include <optional>
#include <span>

#include "builder/codegen/code_gen.h"
#include "builder/names/access_paths.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {

/// What an instruction does with its variable.
enum class Access { kRead, kWrite, kReadWrite };

/// The name of a var, declared or built in.
StringId NameOfVarStep(const Generation& compile, const AccessStep& step);

/// Writes an instruction that reads or calls through the path of `node`.
void EmitPathInstruction(CodeGen& gen, Opcode opcode, const SyntaxNode& node, std::span<const AccessStep> path);

/// Makes the value on the stack the frame's chain object.
void EmitStoreToChainObject(CodeGen& gen);

/// While it lives, the right side of a member operator is compiled. The left value is in the chain register, and is put
/// aside when other code runs before the path that starts from it.
class LeftValueScope {
public:
    LeftValueScope(CodeGen& gen, const SyntaxNode& right);
    ~LeftValueScope() { state.leftValueSaved = outerSaved; }

    LeftValueScope(const LeftValueScope&) = delete;
    LeftValueScope& operator=(const LeftValueScope&) = delete;

private:
    StatementState& state;
    bool outerSaved;
};

/// A variable or list element that instructions can name, its owner and index having been evaluated. An operand that is
/// none is reported as "bad variable".
class Place {
public:
    /// Writes the code that must run first, which leaves the stack as it was.
    Place(CodeGen& gen, const SyntaxNode& operand);

    /// Writes the reference that follows an opcode. `prefix` is `kInitial`, `kIsSaved` or `kAddressOf`. It may be
    /// written again as long as the registers that it uses are kept.
    void EmitReference(Access access, std::optional<VarCode> prefix = std::nullopt);

    void EmitInstruction(Opcode opcode, Access access);

    bool UsesChainObject() const { return isElement || ownerIsChained; }
    bool UsesIndex() const { return isElement; }

private:
    void Prepare(const SyntaxNode& operand);
    void PrepareMember(const SyntaxNode& member);
    void PreparePath(const SyntaxNode& leaf);

    CodeGen& gen;
    const SyntaxNode* node = nullptr;
    std::span<const AccessStep> path;
    int dereferences = 0;
    bool isElement = false;
    bool ownerIsChained = false;  ///< The chain register holds the object whose var the path ends in.
    bool isThroughScope = false;
};

/// Pushes the list and the index of `list[index]`.
void CompileListAndIndex(CodeGen& gen, const SyntaxNode& element);

/// Pops the value on the stack into the operand.
void CompileStore(CodeGen& gen, const SyntaxNode& target, Access access = Access::kWrite);

/// The same, but the value also stays on the stack.
void CompileStoreKeep(CodeGen& gen, const SyntaxNode& target);

}  // namespace orvak::builder
