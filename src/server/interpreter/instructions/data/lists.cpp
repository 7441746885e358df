// Making lists, and searching them.

#include <algorithm>

#include "server/builtins/lists/list_access.h"
#include "server/builtins/lists/list_operations.h"
#include "server/builtins/lists/parameter_lists.h"
#include "server/builtins/lists/special_lists.h"
#include "server/builtins/lists/temp_list.h"
#include "server/builtins/type_queries.h"
#include "server/interpreter/object_creation.h"
#include "server/interpreter/operation.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/world/turfs.h"
#include "server/procs/proc_lookup.h"
#include "server/storage/savefiles/savefile_entries.h"

namespace orvak::server {
namespace {

void SizedList(Operation& op) {
    op.Return(NewListOfSize(op.Arguments()));
}

void List(Operation& op) {
    op.Return(NewList(op.Arguments()));
}

void TempList(Operation& op) {
    op.Return(FillTempList(op.Arguments()));
}

void AssocList(Operation& op) {
    op.Return(NewListFromPairs(op.Arguments()));
}

void CopyList(Operation& op) {
    op.Return(ListCopyRange(op[0]));
}

void TypesOfRoots(Operation& op) {
    op.Return(TypesOf(op.Arguments()));
}

void ParamsToListOfText(Operation& op) {
    op.Return(ParamsToList(op.Text(0)));
}

void ListToParamsText(Operation& op) {
    op.ReturnText(ListToParams(op[0]));
}

/// Whether a text can index the value other than as a savefile's entry name.
bool ReadsByName(Value value) {
    return FamilyOf(value) != ListFamily::kNone || value.Is(ValueTag::kPointer) || value.Is(ValueTag::kDatum) ||
           FindOperatorProc(value, Opcode::kListGet);
}

/// An index expression before `<<` or `>>`, where a savefile gives its entry rather than what that holds.
void Entry(Operation& op) {
    const Value from = op[0];
    const Value index = op[1];
    if (!index.IsString()) return op.Return(ReadListIndex(from, index));
    if (from.Is(ValueTag::kSavefile)) return op.Return(SavefileEntryValue(from.datum, index.datum));
    if (!ReadsByName(from)) return RuntimeError("bad savefile or list");
    op.Return(ReadListIndex(from, index));
}

bool IsInContainer(Value item, Value container) {
    if (FamilyOf(container) == ListFamily::kWorldContents) return IsAtomTag(item.tag);
    return IsValueIn(item, container);
}

bool IsInBlock(Value atom, Value firstCorner, Value secondCorner) {
    const std::optional<TurfPoint> at = TurfValueToXYZ(GetValueTurf(atom));
    const std::optional<TurfPoint> first = TurfValueToXYZ(GetValueTurf(firstCorner));
    const std::optional<TurfPoint> second = TurfValueToXYZ(GetValueTurf(secondCorner));
    const auto isBetween = [&](int TurfPoint::*axis) {
        const auto [low, high] = std::minmax((*first).*axis, (*second).*axis);
        return low <= (*at).*axis && (*at).*axis <= high;
    };
    return at && first && second && isBetween(&TurfPoint::x) && isBetween(&TurfPoint::y) && isBetween(&TurfPoint::z);
}

/// The value that is looked for comes last.
void TestMembership(Operation& op) {
    switch (static_cast<LoopKind>(op.Word(0))) {
        case LoopKind::kList: return op.SetTestFlag(IsInContainer(op[1], op[0]));
        case LoopKind::kBlock: return op.SetTestFlag(IsInBlock(op[2], op[0], op[1]));
        case LoopKind::kNumbers: return op.SetTestFlag(op.Number(0) <= op.Number(2) && op.Number(2) <= op.Number(1));
        default: return;
    }
}

constexpr HandlerRow kRows[] = {
    {Opcode::kNewSizedList, SizedList},
    {Opcode::kList, List},
    {Opcode::kListTemp, TempList},
    {Opcode::kAssocList, AssocList},
    {Opcode::kCopyList, CopyList},
    {Opcode::kTypesOf, TypesOfRoots},
    {Opcode::kParams2List, ParamsToListOfText},
    {Opcode::kList2Params, ListToParamsText},
    {Opcode::kListGetEntry, Entry},
    {Opcode::kInList, TestMembership},
};

}  // namespace

HandlerRows ListInstructions() {
    return kRows;
}

}  // namespace orvak::server
