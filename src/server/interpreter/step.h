#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "server/interpreter/switch_table.h"
#include "server/procs/proc_frame.h"
#include "world_format/code/opcodes.h"

// What a proc is translated into before its first run. The depth of the value stack is known at every instruction, so
// a step names its operands by their slots in the frame: a local, an argument, a constant or a place of the stack.

namespace orvak::server {

class Operation;
using InstructionHandler = void (*)(Operation&);
using NumberFunction = float (*)(float, float);

/// The steps that the dispatch loop runs itself. `a`, `b` and `c` are the slots of `Step`. A step that meets values it
/// has no quick way for does what `kGeneral` does: it calls the handler in its `StepInfo`.
// clang-format off
#define ORVAK_STEP_KINDS(X)                                                                                 \
    X(General)           /* a = handler(arguments)                                                       */ \
    X(Move)              /* a = b                                                                        */ \
    X(MoveConstantText)  /* the same for a constant b that is a text never deleted, which needs no count */ \
    X(Drop)              /* releases a                                                                   */ \
    X(LoadConstant)      /* a = constant                                                                 */ \
    X(LoadGlobal)        /* a = global var `id`                                                          */ \
    X(StoreGlobal)       /* global var `id` = b                                                          */ \
    X(LoadField)         /* b becomes the chain object; a = its var `id`                                 */ \
    X(LoadLength)        /* the same for `len`                                                           */ \
    X(SwitchOnField)     /* the same, for the `Switch` that follows, which it carries out                */ \
    X(TestField)         /* the same, for the comparing jump that follows, which it carries out when     */ \
                         /* both operands are numbers                                                    */ \
    X(UpdateField)       /* the same, for `+=` or `-=` after it and the store of the sum back into the   */ \
                         /* var, which it carries out when both are numbers                              */ \
    X(UpdateFieldKeeping) /* the same where the sum is kept as well, copied by a `Move` before the store  */ \
    X(StoreField)        /* b becomes the chain object; its var `id` = c                                 */ \
    X(StoreConstantText) /* the same for a constant c that is a text never deleted, which needs no count */ \
    X(LoadElement)       /* a = b[c]                                                                     */ \
    X(LoadRow)           /* the same, when the next step reads or writes an element of a                 */ \
    X(LoadRowPastSum)    /* the same for the step after the next, which adds or subtracts for its index  */ \
    X(LoadCell)          /* a `LoadRow` of a list that is no temporary, whose next step reads            */ \
    X(LoadCellPastSum)   /* the same for a `LoadRowPastSum`                                              */ \
    X(StoreCell)         /* a `LoadRow` of a list that is no temporary, whose next step writes           */ \
    X(StoreElement)      /* b[c] = a                                                                     */ \
    X(Add)               /* a = b + c, and so on                                                         */ \
    X(Subtract)                                                                                             \
    X(Multiply)                                                                                             \
    X(Divide)                                                                                               \
    X(Remainder)                                                                                            \
    X(RemainderBy)       /* a = b % the whole divisor in `id`, whose inverse the step holds              */ \
    X(AddRemainderBy)    /* an `Add` whose sum only the `RemainderBy` after it takes, which it carries   */ \
                         /* out when the sum is one that it takes                                        */ \
    X(SubtractRemainderBy) /* the same for `Subtract`                                                    */ \
    X(MultiplyRemainderBy) /* the same for `Multiply`                                                    */ \
    X(BitAnd)                                                                                               \
    X(BitOr)                                                                                                \
    X(BitXor)                                                                                               \
    X(BitNot)            /* a = ~b                                                                       */ \
    X(ShiftLeft)                                                                                            \
    X(ShiftRight)                                                                                           \
    X(ShiftLeftAssign)   /* a = b <<= c, whose count is cut to 16 bits                                   */ \
    X(ShiftRightAssign)  /* a = b >>= c, the same                                                        */ \
    X(TestBits)          /* a `BitAnd` whose result only the `JumpIfTrue` after it tests                 */ \
    X(Compute)           /* a = compute(b, c), unless that is NaN                                        */ \
    X(Floor)             /* a = floor(b), the same                                                       */ \
    X(Minimum)           /* a = min(b, c), the same                                                      */ \
    X(Maximum)                                                                                              \
    X(Equal)             /* a = whether (b == c) is as the step's sense                                  */ \
    X(Less)                                                                                                 \
    X(LessOrEqual)                                                                                          \
    X(Not)               /* a = !b                                                                       */ \
    X(IsType)            /* a = istype(b, c)                                                             */ \
    X(Length)            /* a = length(b)                                                                */ \
    X(Test)              /* the test flag = whether b is true                                            */ \
    X(Jump)                                                                                                 \
    X(Loop)              /* jumps, and counts against the loop budget                                    */ \
    X(JumpIfFlag)        /* The conditional jumps are taken when the condition is as the step's sense.   */ \
    X(JumpIfTrue)                                                                                           \
    X(JumpIfEqual)                                                                                          \
    X(JumpIfLess)                                                                                           \
    X(JumpIfLessOrEqual)                                                                                    \
    X(Switch)            /* jumps by b                                                                   */ \
    X(Count)             /* a = the counter in b, which advances; jumps when it is past the end in b + 1 */ \
    X(CountAgain)        /* a `Loop` to a `Count` and that step in one; jumps to the loop's body         */ \
    X(CountBy)           /* as `Count`, with the stride in b + 2                                         */ \
    X(BeginListLoop)     /* the innermost loop walks the container in b, with the type filter `id`       */ \
    X(NextItem)          /* a = the next item of the innermost loop; jumps when there is none            */ \
    X(NextItemAgain)     /* a `Loop` to a `NextItem` and that step in one; jumps to the loop's body      */ \
    X(Sleep)             /* sleeps for b tenths of a second                                              */ \
    X(CallGlobal)        /* a = proc `id` with `count` arguments from c on                               */ \
    X(CallReference)     /* the same for the proc that is the first of those, read from b                */ \
    X(CallMethod)        /* the same for the proc named `id` of b, which becomes the chain object        */ \
    X(CallMethodReading) /* the same with one argument, read from c where it lies                        */ \
    X(CallParent)        /* the same for the proc that this one overrides                                */ \
    X(New)               /* a = a new datum of the type in c, whose `New` is called with what follows c  */ \
    X(Return)            /* ends the proc with b; of the slots after `usr`, only the locals and the      */ \
                         /* stack up to c hold anything                                                  */ \
    X(ReturnFilled)      /* the same in a proc that may also have filled the registers after `usr`       */ \
    X(TestElement)       /* a `LoadElement` whose element only the `JumpIfTrue` after it tests           */ \
    X(TestType)          /* an `IsType` whose result only the `JumpIfTrue` after it tests                */ \
    X(AddNumber)         /* an `Add` whose c is a number among the constants, which the step holds       */ \
    X(SubtractNumber)    /* the same for `Subtract`                                                      */ \
    X(MultiplyNumber)    /* the same for `Multiply`                                                      */ \
    X(JumpIfLessNumber)  /* a `JumpIfLess` whose c is a number among the constants, which the step holds  */ \
    X(JumpIfLessOrEqualNumber) /* the same for `JumpIfLessOrEqual`                                       */ \
    X(Stop)              /* leaves the loop, because the running frame has an interrupt                  */
// clang-format on

enum class StepKind : uint8_t {
#define ORVAK_STEP_ENUMERATOR(name) k##name,
    ORVAK_STEP_KINDS(ORVAK_STEP_ENUMERATOR)
#undef ORVAK_STEP_ENUMERATOR
};

enum class StepFlag : uint8_t {
    kSense = 1 << 0,
    /// The operand is a place of the stack that this step uses up. Without the flag it is only looked at.
    kConsumesA = 1 << 1,
    kConsumesB = 1 << 2,
    kConsumesC = 1 << 3,
    kOwnArguments = 1 << 4,  ///< A call that hands on the arguments of the running proc.
    kAssigns = 1 << 5,       ///< A compound assignment to the slot that is both a and b.
    /// Of a bit operator: the operand is the result of the bit operator just before, which falls through to this one
    /// and is the only way to it, so its bits are still at hand where that step worked them out.
    kChainedB = 1 << 6,
    kChainedC = 1 << 7,
};

struct DecodedProc;
struct TypeVar;

/// A bit operator whose c is a whole number among the constants holds it in `id`, and reads it with the step, where it
/// read the slot and tested its tag. The handler still finds it in its slot.
inline constexpr uint16_t kHoldsBitsOfC = 1;

struct Step {
    StepKind kind = StepKind::kGeneral;
    Flags<StepFlag> flags;
    uint16_t count = 0;  ///< Of a call, its arguments; of a bit operator, `kHoldsBitsOfC` or 0.
    SlotIndex a = 0;
    SlotIndex b = 0;
    SlotIndex c = 0;
    union {
        int32_t jump = 0;           ///< In steps, from this one.
        mutable TypeId memberType;  ///< Of a step that finds a member by name: the type that `var` or `callee` is of.
    };
    mutable uint32_t id = 0;  ///< Of `kCallReference`, the proc that `callee` is.
    union {
        Value constant{};
        NumberFunction compute;
        uint64_t divisorInverse;      ///< Of `kRemainderBy`.
        mutable DecodedProc* callee;  ///< Of a call, once it has been looked up.
        mutable TypeVar* var;         ///< Of a step that reads or writes a declared var.
        const SwitchTable* cases;     ///< Of a `kSwitch`, from its `StepInfo`.
    };

    bool Sense() const { return flags.Has(StepFlag::kSense); }
};

static_assert(sizeof(Step) == 32);

struct Operand {
    SlotIndex slot = 0;
    bool isConsumed = false;
};

/// What becomes of a handler's result.
enum class Completion : uint8_t {
    kNothing,
    kStore,   ///< It goes into the step's slot a.
    kBranch,  ///< Its truth decides the step's jump.
};

/// Older worlds compare numbers by their bits.
inline constexpr uint32_t kFloatEqualityVersion = 490;

inline constexpr uint32_t kMaxStepInputs = 3;

/// The part of a step that only handlers and error reports need.
struct StepInfo {
    InstructionHandler handler = nullptr;
    Opcode opcode = Opcode::kNop;
    Completion completion = Completion::kNothing;
    bool keepsArguments = false;  ///< They stay on the stack.

    /// The handler's arguments lie side by side. `inputs` are gathered there first.
    SlotIndex firstArgument = 0;
    uint32_t argumentCount = 0;
    uint32_t inputCount = 0;
    std::array<Operand, kMaxStepInputs> inputs{};

    /// The words of the instruction that the step was made from.
    uint32_t position = 0;
    uint32_t end = 0;
    SourcePosition source;

    std::vector<int32_t> branches;  ///< Where a handler or a switch may go on, in steps from this one.
    std::unique_ptr<SwitchTable> cases;
};

/// A proc that is ready to run.
struct DecodedProc : FrameLayout {
    std::vector<CodeWord> code;
    std::vector<Step> steps;
    std::vector<StepInfo> infos;  ///< One for each step.

    const StepInfo& InfoOf(const Step* step) const { return infos[static_cast<size_t>(step - steps.data())]; }
};

inline DecodedProc& ProcOf(const ProcFrame& frame) {
    return static_cast<DecodedProc&>(*frame.layout);
}

}  // namespace orvak::server
