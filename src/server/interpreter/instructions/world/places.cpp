// Finding atoms: by sight, by range, by their place on the map and by their type.

#include <vector>

#include "server/builtins/lists/locate.h"
#include "server/builtins/lists/temp_list.h"
#include "server/builtins/movement/view_arguments.h"
#include "server/interpreter/operation.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/world/turfs.h"
#include "server/players/sight/view_queries.h"

namespace orvak::server {
namespace {

using Query = std::vector<Value>(const Operation& op);

// One body for the sight and range queries: the collector decides what is found and appends it to
// `found`. kKinds narrows the search by kind; the viewers and hearers rows pass kMob, while the
// others leave the pack empty.
template <ViewCollector* kCollect, InputType... kKinds>
std::vector<Value> Around(const Operation& op) {
    // Usr is handed over with both operands, and ReadViewArguments settles the centre and the size
    // from the three.
    const ViewArguments view = ReadViewArguments(op[0], op[1], op.Usr());
    std::vector<Value> found;
    kCollect(view.center, view.size, {kKinds...}, found);
    return found;
}

std::vector<Value> BetweenAtoms(const Operation& op) {
    const std::optional<TurfPoint> first = TurfValueToXYZ(GetValueTurf(op[0]));
    const std::optional<TurfPoint> second = TurfValueToXYZ(GetValueTurf(op[1]));
    std::vector<Value> turfs;
    // Both ends must have a place on the map. If either has none, the result is an empty list and
    // not an error.
    if (first && second) BlockTurfs(*first, *second, turfs);
    return turfs;
}

std::vector<Value> BetweenCoordinates(const Operation& op) {
    // Unlike BetweenAtoms, the corners come straight from the numbers, so there is no missing
    // place to check for.
    const TurfBox box = ReadBlockArguments(op.Arguments());
    std::vector<Value> turfs;
    BlockTurfs(box.first, box.second, turfs);
    return turfs;
}

// The queries return plain vectors and leave the kind of list to this wrapper and InTempList. That
// lets a query such as BetweenAtoms serve an opcode that makes a new list and one that fills a
// temporary list.
template <Query* kQuery>
void InNewList(Operation& op) {
    op.Return(NewList(kQuery(op)));
}

template <Query* kQuery>
void InTempList(Operation& op) {
    op.Return(FillTempList(kQuery(op)));
}

void LocateTurf(Operation& op) {
    // The operands are read together as coordinates, and the turf at that point is returned, in
    // contrast to Locate, which searches by a single value.
    op.Return(GetTurfAt(ReadCoordinates(op.Arguments())));
}

void Locate(Operation& op) {
    op.Return(LocateInWorld(op[0]));
}

void LocateInContainer(Operation& op) {
    op.Return(LocateIn(op[0], op[1]));
}

// A row picks a query and a wrapper. The two range opcodes here both use the temporary list,
// whereas view and oview have a row for either kind.
constexpr HandlerRow kRows[] = {
    {Opcode::kView, InNewList<Around<CollectView>>},
    {Opcode::kViewTemp, InTempList<Around<CollectView>>},
    {Opcode::kOView, InNewList<Around<CollectOView>>},
    {Opcode::kOViewTemp, InTempList<Around<CollectOView>>},
    {Opcode::kRangeTemp, InTempList<Around<CollectRange>>},
    {Opcode::kORangeTemp, InTempList<Around<CollectORange>>},
    {Opcode::kViewers, InNewList<Around<CollectViewers, InputType::kMob>>},
    {Opcode::kOViewers, InNewList<Around<CollectOViewers, InputType::kMob>>},
    {Opcode::kHearers, InNewList<Around<CollectHearers, InputType::kMob>>},
    {Opcode::kOHearers, InNewList<Around<CollectOHearers, InputType::kMob>>},
    {Opcode::kBlock, InNewList<BetweenAtoms>},
    {Opcode::kBlockTemp, InTempList<BetweenAtoms>},
    {Opcode::kBlockXyz, InNewList<BetweenCoordinates>},
    {Opcode::kBlockXyzTemp, InTempList<BetweenCoordinates>},
    {Opcode::kLocateXyz, LocateTurf},
    {Opcode::kLocate, Locate},
    {Opcode::kLocateIn, LocateInContainer},
};

}  // namespace

HandlerRows PlaceInstructions() {
    return kRows;
}

}  // namespace orvak::server
