#include "server/interpreter/decoding/frame_planning.h"

#include <algorithm>

#include "server/interpreter/decoding/code_cursor.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"

namespace orvak::server {
namespace {

/// The others are loaded by a step. Every sleeping call pays for these in memory.
constexpr size_t kMostFrameConstants = 48;

/// Room for the arguments that callers commonly pass beyond the parameters, as to `New` and the mouse procs.
constexpr uint32_t kLeastArgumentCapacity = 6;

/// Reading and writing a variable takes places of the stack that the instructions do not count.
constexpr uint32_t kSpareStackSlots = 4;

/// A parameter's entry has grown over time, and at first held no name.
std::vector<StringId> ParameterNames(std::span<const uint32_t> words) {
    constexpr uint32_t kThreeWordVersion = 306;
    constexpr uint32_t kFourWordVersion = 309;
    constexpr size_t kNameWord = 2;
    const size_t stride = WorldVersion() >= kFourWordVersion ? 4 : WorldVersion() >= kThreeWordVersion ? 3 : 2;
    std::vector<StringId> names(words.size() / stride, kNoId);
    for (size_t index = 0; stride > kNameWord && index < names.size(); ++index) {
        names[index] = words[index * stride + kNameWord];
    }
    return names;
}

/// A frame's constants hold no references, so only those that need none can be among them.
void OfferConstant(std::vector<Value>& constants, Value constant) {
    const bool lasts = !IsCounted(constant.tag) || (constant.IsString() && GetStringEntry(constant.datum).permanent);
    if (lasts && constants.size() < kMostFrameConstants && std::ranges::count(constants, constant) == 0) {
        constants.push_back(constant);
    }
}

std::vector<Value> ChooseConstants(std::span<const CodeWord> code, std::span<const CodeItem> items) {
    std::vector<Value> constants{kNullValue, MakeNumberValue(1)};
    for (const CodeItem& item : items) {
        CodeCursor operands(code.subspan(item.position + 1));
        if (item.opcode == Opcode::kPushInt) OfferConstant(constants, SmallNumber(operands.Word()));
        if (item.opcode == Opcode::kPushValue) OfferConstant(constants, operands.Constant());
    }
    return constants;
}

}  // namespace

void DescribeProc(DecodedProc& proc, ProcId id, const ProcRecord& record) {
    const std::span<const uint32_t> code = IdArrayItems(record.code);
    proc.code.assign(code.begin(), code.end());
    if (code.empty()) proc.code.push_back(ToUnderlying(Opcode::kReturn));
    proc.id = id;
    proc.name = record.name;
    proc.isWaitedFor = record.flags.Has(ProcFlag::kWaitFor);
    proc.isBackground = record.flags.Has(ProcFlag::kBackground);
    proc.localCount = static_cast<uint32_t>(IdArrayItems(record.locals).size());
    proc.parameterNames = ParameterNames(IdArrayItems(record.arguments));
    proc.parameterCount = static_cast<uint32_t>(proc.parameterNames.size());
}

CodeLimits LimitsOf(const DecodedProc& proc) {
    return {.arguments = proc.parameterCount,
            .locals = proc.localCount,
            .globals = static_cast<uint32_t>(world.varValues.size()),
            .procs = static_cast<uint32_t>(world.procs.size())};
}

void PlanFrame(DecodedProc& proc, const VerifiedCode& code) {
    proc.constants = ChooseConstants(proc.code, code.items);
    proc.firstStackSlot = kFirstLocalSlot + proc.localCount + code.deepest.savedRegisters;
    proc.firstConstantSlot = proc.firstStackSlot + code.deepest.values + kSpareStackSlots + kMaxStepInputs;
    proc.firstArgumentSlot = proc.firstConstantSlot + static_cast<uint32_t>(proc.constants.size());
    proc.argumentCapacity = std::max(proc.parameterCount, kLeastArgumentCapacity);
}

}  // namespace orvak::server
