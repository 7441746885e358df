#include "server/host/init_procs.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/instruction_decoder.h"
#include "world_format/code/var_reference.h"
#include "world_format/values/value_words.h"

namespace orvak::server {
namespace {

constexpr std::string_view kTypeInitSuffix = "/proc/(init)";
constexpr std::string_view kMapInitSuffix = "/proc/(map_init)";

struct InitSegment {
    StringId var;
    std::span<const CodeWord> code;
};

using InitSegmentList = std::vector<InitSegment>;

/// The var of `src` that a store instruction writes, given its operand words.
std::optional<StringId> StoredSrcVar(std::span<const CodeWord> reference) {
    constexpr CodeWord kOfSrc[] = {ToUnderlying(VarCode::kChain), ToUnderlying(VarCode::kSrc)};
    if (!std::ranges::equal(reference.first(reference.size() - 1), kOfSrc)) return std::nullopt;
    return NameFromWord(reference.back());
}

/// A segment takes the place of an earlier one for the same var, so a var keeps its turn when a subtype overrides it.
void SetSegment(InitSegmentList& segments, InitSegment segment) {
    const auto earlier = std::ranges::find(segments, segment.var, &InitSegment::var);
    (earlier != segments.end() ? *earlier : segments.emplace_back()) = segment;
}

void CollectInitSegments(InitSegmentList& segments, const Proc& proc) {
    const std::span<const CodeWord> code = IdArrayItems(proc.code);
    Instruction instruction;
    uint32_t start = 0;
    for (uint32_t at = 0; at < code.size() && DecodeInstruction(code, at, instruction); at = instruction.end) {
        if (instruction.opcode != Opcode::kStore) continue;
        if (const auto var = StoredSrcVar(code.subspan(at + 1, instruction.end - at - 1))) {
            SetSegment(segments, {*var, code.subspan(start, instruction.end - start)});
            start = instruction.end;
        }
    }
}

/// A plain constant takes the place of inherited code. Returns whether any was dropped.
bool DropOverriddenSegments(InitSegmentList& segments, const Type& type) {
    size_t dropped = 0;
    for (const KeyedValue& entry : DecodeKeyedValues(IdArrayItems(type.overrides))) {
        if (entry.key >= world.varNames.size() || entry.value.Is(ValueTag::kConstantExpression)) continue;
        dropped += std::erase_if(segments,
                                 [&](const InitSegment& segment) { return segment.var == world.varNames[entry.key]; });
    }
    return dropped > 0;
}

StringId InitProcName(StringId typePath, std::string_view suffix) {
    return InternPermanentString(StrCat(StringText(typePath), suffix));
}

ProcId BuildInitProc(const Type& type, ProcRecord record, const InitSegmentList& segments) {
    std::vector<CodeWord> code;
    for (const InitSegment& segment : segments) code.insert(code.end(), segment.code.begin(), segment.code.end());
    code.push_back(ToUnderlying(Opcode::kReturn));
    record.code = AddPermanentIdArray(std::move(code));
    record.name = InitProcName(type.path, kTypeInitSuffix);
    return FindOrAddProcRecord(record);
}

/// `segments` comes in as the parent's and leaves as the type's.
void FlattenTypeInitProc(Type& type, ProcId inheritedProc, InitSegmentList& segments) {
    const bool inheritsSegments = !segments.empty();
    const bool droppedSome = DropOverriddenSegments(segments, type);
    if (const Proc* own = GetProcRecord(type.initProc)) {
        CollectInitSegments(segments, *own);
        if (inheritsSegments) type.initProc = BuildInitProc(type, *own, segments);
        return;
    }
    const Proc* inherited = GetProcRecord(inheritedProc);
    if (!droppedSome) {
        type.initProc = inheritedProc;
    } else {
        type.initProc = inherited && !segments.empty() ? BuildInitProc(type, *inherited, segments) : kNoId;
    }
}

void NameIfNameless(ProcId id, StringId typePath, std::string_view suffix) {
    Proc* proc = GetProcRecord(id);
    if (proc && proc->name == kNoId) proc->name = InitProcName(typePath, suffix);
}

}  // namespace

void FlattenInitProcs() {
    std::vector<InitSegmentList> segmentsByType(world.types.size());
    for (const TypeId id : world.typesInTreeOrder) {
        Type& type = world.types[id];
        const Type* parent = GetTypeRecord(type.parent);
        if (parent) segmentsByType[id] = segmentsByType[type.parent];
        FlattenTypeInitProc(type, parent ? parent->initProc : kNoId, segmentsByType[id]);
    }
}

void NameInitProcs() {
    for (const TypeId id : world.typesInTreeOrder) {
        NameIfNameless(world.types[id].initProc, world.types[id].path, kTypeInitSuffix);
    }
    for (const ResourceRef& reference : world.resourceRefs) {
        NameIfNameless(reference.initProc, TypePathStringId(reference.type), kMapInitSuffix);
    }
}

}  // namespace orvak::server
