#include "server/builtins/lists/temp_list.h"

#include "server/model/tables/lists.h"

namespace orvak::server {

Value FillTempList(std::span<const Value> items) {
    // Letting go of the old items can run `Del` procs, which may use the list themselves.
    ValueArray held(items);
    const RootedSpan rooted(held);
    ListRecord* list = GetListRecord(kTempList);
    if (list) BeforeItemsChange(*list);
    while (list && list->length > 0) {
        ClearListAssociations(*list);
        if (list->length > 0) ValueDecRef(list->items[--list->length]);
        list = GetListRecord(kTempList);
    }
    if (!list) return kNullValue;
    for (const Value item : held) AppendListItem(*list, item);
    return {ValueTag::kList, kTempList};
}

}  // namespace orvak::server
