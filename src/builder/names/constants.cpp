/*
 * Turns constants in the syntax tree, and paths that stand for constants, into world values.
 * `CellConstant` does the mapping from cell kind to value tag, and `ConstantToValue` wraps it for
 * callers that need a value even after an error. `VarPathConstValue` works from a resolved access
 * path instead and reads const globals from the compile's database.
 */
#include "builder/names/constants.h"

#include "builder/names/generation.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {

std::optional<Value> CellConstant(const SyntaxNode& node) {
    const uint32_t word = node.cell.word;
    switch (node.cell.kind) {
        case ValueKind::kText: return MakeRefValue(word, ValueTag::kString);
        // The word is converted as an unsigned number. A float holds whole numbers exactly up to
        // 16777216, so 16777217 comes out as 16777216.
        case ValueKind::kInteger: return MakeNumberValue(static_cast<float>(word));
        // The word goes into the value unchanged; converting it as the integer case does would
        // give another number.
        case ValueKind::kFloat: return Value{ValueTag::kNumber, word};
        case ValueKind::kProc: return MakeRefValue(word, ValueTag::kProc);
        case ValueKind::kFile: return MakeRefValue(word, ValueTag::kResource);
        case ValueKind::kObjType: return MakeRefValue(word, ValueTag::kObjType);
        case ValueKind::kImageType: return MakeRefValue(word, ValueTag::kImageType);
        case ValueKind::kTurfType: return Value{ValueTag::kTurfType, word};
        case ValueKind::kMobType: return MakeRefValue(word, ValueTag::kMobType);
        case ValueKind::kAreaType: return MakeRefValue(word, ValueTag::kAreaType);
        case ValueKind::kDatumType: return MakeRefValue(word, ValueTag::kDatumType);
        // This type and the next two stand for themselves, so the cell's word is dropped and the
        // payload is 0.
        case ValueKind::kSavefileType: return Value{ValueTag::kSavefileType, 0};
        case ValueKind::kClientType: return Value{ValueTag::kClientType, 0};
        case ValueKind::kListType: return Value{ValueTag::kListType, 0};
        case ValueKind::kModifiedType: return MakeRefValue(word, ValueTag::kResourceRef);
        default: return std::nullopt;
    }
}

Value ConstantToValue(Reporter& report, const SyntaxNode& node) {
    const std::optional<Value> constant = CellConstant(node);
    if (!constant) report.Error(&node, "bad constant");
    return constant.value_or(kNullValue);
}

std::optional<Value> VarPathConstValue(const Generation& compile, AccessPathId id) {
    const AccessPath* path = compile.names.accessPaths.Get(id);
    // A longer path reads a var of some object, which has no value at compile time even if its
    // first step is const.
    if (!path || path->size() != 1) return std::nullopt;
    const AccessStep& step = path->front();
    // The id of a built-in step is compared with variable codes, that of a global with definitions
    // in the database. The flag must be tested first, since the same number can occur in both. A
    // built-in other than these two gives nothing.
    if (step.flags.Has(VarFlag::kBuiltin)) {
        if (step.id == ToUnderlying(VarCode::kWorld)) return kWorldValue;
        if (step.id == ToUnderlying(VarCode::kNull)) return kNullValue;
    } else if (step.flags.HasAll({VarFlag::kGlobal, VarFlag::kConst})) {
        return compile.database.GetVarDefValue(step.id);
    }
    return std::nullopt;
}

}  // namespace orvak::builder
