#include "server/procs/list_walks.h"

#include <vector>

#include "server/model/values/value_array.h"
#include "server/model/world/data_records.h"

namespace orvak::server {
namespace {

/// Every loop that reads a list in place, each at its `walkIndex`. Loops do not move while they are in use.
std::vector<IterationState*> walkingLoops;

void CopyWalkedItems(IterationState& loop) {
    loop.items.assign(loop.walk.begin(), loop.walk.end());
    ValueArrayIncRef(loop.items);
    StopWalkingInPlace(loop);
    loop.walk = loop.items;
}

}  // namespace

void JoinWalkingLoops(IterationState& loop) {
    loop.walkIndex = static_cast<uint32_t>(walkingLoops.size());
    walkingLoops.push_back(&loop);
}

void StopWalkingInPlace(IterationState& loop) {
    IterationState* const last = walkingLoops.back();
    walkingLoops[loop.walkIndex] = last;
    last->walkIndex = loop.walkIndex;
    walkingLoops.pop_back();
    --loop.walked->walkers;
    loop.walked = nullptr;
    loop.walk = {};
}

void CopyItemsForWalkers(ListRecord& list) {
    // A loop that stops walking is replaced in its place by the last, which has been looked at already.
    for (size_t index = walkingLoops.size(); index-- > 0 && list.walkers > 0;) {
        if (walkingLoops[index]->walked == &list) CopyWalkedItems(*walkingLoops[index]);
    }
}

}  // namespace orvak::server
