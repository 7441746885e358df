#pragma once

#include <cstdint>

namespace orvak {

/// The instructions of a script proc. Each is a byte, followed by its operands.
enum class ScriptOp : uint8_t {
    kStop = 0,
    kEnd = 1,
    kSetResult = 2,  ///< Pops into the result.
    kAdd = 3,
    kSubtract = 4,
    kMultiply = 5,
    kDivide = 6,
    kNegate = 7,
    kPushConstant = 8,  ///< Number: the constant.
    kDrop = 9,
    kJump = 10,           ///< Target.
    kJumpIfFalse = 11,    ///< Target; pops the condition.
    kNew = 12,            ///< Count byte: the arguments above the type's path.
    kFormat = 13,         ///< Count byte: the arguments above the compiled text.
    kAssign = 14,         ///< Selector `kProcVariable` or `kBlockVariable`, then number: the variable. Pops the value.
    kProcVariable = 15,   ///< Number: pushes the variable.
    kBlockVariable = 16,  ///< Number: pushes the variable.
    kMember = 17,         ///< Number: the constant that names the member of the top value.
    kIsNull = 18,
};

}  // namespace orvak
