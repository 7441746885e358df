// Making and deleting objects, and asking what they are.

#include <algorithm>

#include "server/builtins/type_queries.h"
#include "server/interpreter/object_creation.h"
#include "server/interpreter/operation.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/deletion.h"
#include "server/model/tables/lists.h"
#include "server/model/values/value_text.h"
#include "server/procs/proc_lookup.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::server {
namespace {

template <ArgumentForm kForm>
void New(Operation& op) {
    // The guard must be in place before NewObject runs and stays until the result has been
    // returned.
    const CallingOut calling(op.frame);
    // Operand 0 says what to create and the rest are its arguments, so at least one operand is
    // needed. Under kOneList the arguments arrive packed in a list.
    op.Return(NewObject(op[0], op.Arguments().subspan(1), kForm));
}

void DeleteByKind(Value usr, Value doomed) {
    switch (doomed.tag) {
        case ValueTag::kNull: return;
        // A turf doesn't go to DeleteObject. Instead a turf of the world's default type is created
        // with the doomed one as its sole argument.
        case ValueTag::kTurf:
            CreateInstance(usr, MakeRefValue(world.settings.turf, ValueTag::kTurfType), {&doomed, 1});
            return;
        case ValueTag::kObj:
        case ValueTag::kMob:
        case ValueTag::kArea:
        case ValueTag::kImage:
        case ValueTag::kDatum: return DeleteObject(usr, doomed);
        case ValueTag::kClient: return world.viewers->DismissClient(doomed.datum);
        case ValueTag::kWorld: return RequestWorldShutdown();
        case ValueTag::kList: return DeleteList(doomed.datum);
        case ValueTag::kSavefile: return DeleteSavefile(doomed.datum);
        // Values that can't be deleted, such as numbers and text, end up here: the tag is logged
        // for diagnosis and the proc gets a runtime error. Null has its own case above and is
        // ignored.
        default:
            InternalBugPrinter("Del(ref type=%hu)\n", uint16_t{TagToByte(doomed.tag)});
            return RuntimeError("bad del");
    }
}

void Delete(Operation& op) {
    // The copy has to be taken before the operand is cleared, since DeleteByKind still needs to
    // know what to delete.
    const Value doomed = op[0];
    // A count of 1 means that the operand holds the last reference. Both questions must be asked
    // before ValueClear, which changes the count.
    const bool goesByItself = GetRefCount(doomed) == 1 && !SurvivesLastRelease(doomed);
    // Drops the operand's reference. If it was the last one and the value doesn't survive that,
    // the release does the deleting and DeleteByKind must not touch the value again. With a count
    // of 2, something else still refers to it, so it is deleted explicitly.
    ValueClear(op.Arguments()[0]);
    if (!goesByItself) DeleteByKind(op.Usr(), doomed);
}

template <ValueTag... kKinds>
void TestIsAtom(Operation& op) {
    // The tag must be one of kKinds and the thing must still exist, as a value can keep its tag
    // after what it refers to is gone.
    op.SetTestFlag((op[0].Is(kKinds) || ...) && ValueRefExists(op[0]));
}

void IsType(Operation& op) {
    op.ReturnTruth(IsTypeValue(op[0], op[1]));
}

void IsList(Operation& op) {
    op.ReturnTruth(IsListTag(op[0].tag));
}

void HasCall(Operation& op) {
    op.ReturnTruth(HasCallable(op[0], op.TextId(1)));
}

void RefText(Operation& op) {
    op.ReturnText(ValueRefText(op[0]));
}

/// The stack's own reference does not count.
void RefCount(Operation& op) {
    // The count is unsigned, so it is raised to 1 before the subtraction: 3 gives 2, and 0 gives 0
    // where it would otherwise wrap to a huge number.
    op.ReturnNumber(static_cast<float>(std::max(GetRefCount(op[0]), 1u) - 1));
}

// The atom tests differ just in their list of tags; a new kind of atom has to be added to each row
// that should accept it.
constexpr HandlerRow kRows[] = {
    {Opcode::kNew, New<ArgumentForm::kPositional>},
    {Opcode::kNewArglist, New<ArgumentForm::kOneList>},
    {Opcode::kDel, Delete},
    {Opcode::kIsLoc, TestIsAtom<ValueTag::kTurf, ValueTag::kObj, ValueTag::kMob, ValueTag::kArea>},
    {Opcode::kIsMovable, TestIsAtom<ValueTag::kObj, ValueTag::kMob>},
    {Opcode::kIsMob, TestIsAtom<ValueTag::kMob>},
    {Opcode::kIsObj, TestIsAtom<ValueTag::kObj>},
    {Opcode::kIsArea, TestIsAtom<ValueTag::kArea>},
    {Opcode::kIsTurf, TestIsAtom<ValueTag::kTurf>},
    {Opcode::kIsType, IsType},
    {Opcode::kIsList, IsList},
    {Opcode::kHasCall, HasCall},
    {Opcode::kRef, RefText},
    {Opcode::kRefCount, RefCount},
};

}  // namespace

HandlerRows ObjectInstructions() {
    return kRows;
}

}  // namespace orvak::server
