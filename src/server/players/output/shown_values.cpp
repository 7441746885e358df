/*
 * Turns a script's value into the record that the protocol sends. Describe works by recursion,
 * with the levels still to open counted in its template argument, so the nesting ends at compile
 * time. Strings met on the way are pushed to the caller's array, which must outlive the result.
 */
#include "server/players/output/shown_values.h"

#include "net/protocol/map_tick_records.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/players/output/file_sending.h"

namespace orvak::server {
namespace {

template <int kDepthLeft>
to_client::ShownValue<kDepthLeft> Describe(Value value, ValueArray& texts) {
    if (value.Is(ValueTag::kDatum) || value.Is(ValueTag::kInternalObject)) {
        const Value picture = ResourceOfObject(value);
        value = picture.IsNull() ? MakeStringValue(ValueDisplayStringId(value)) : picture;
    }
    if (IsAtomTag(value.tag)) {
        const Movable* movable = GetMovable(value);
        // The serial is that of a movable; any other atom gets 0.
        return {value.tag, value.datum, movable ? movable->serial : uint16_t{0}, GetShownAppearanceId(value)};
    }
    if (value.IsNumber() || value.Is(ValueTag::kResource)) return {value.tag, value.datum};
    if (value.IsString()) {
        texts.Push(value);
        return {.tag = value.tag, .text = StringText(value.datum)};
    }

    to_client::ShownValue<kDepthLeft> shown;
    // A list opens at 2 and a list within it at 1. One nested deeper is met at 0 and comes out as
    // a default record, without items.
    if constexpr (kDepthLeft > 0) {
        if (!IsListTag(value.tag)) return shown;
        shown.tag = ValueTag::kList;
        ValueArray items = ItemsOf(value);
        // Describing an item may run script code, so the items stay rooted until the loop is done.
        const RootedSpan rooted(items);
        for (const Value& item : items) shown.items.push_back(Describe<kDepthLeft - 1>(item, texts));
    }
    return shown;
}

}  // namespace

to_client::ShownValue<> DescribeValue(Value value, ValueArray& texts) {
    return Describe<2>(value, texts);
}

bool ReadsShownLists(const ServerClient& client) {
    return client.kindBits.Has(ConnectionKind::kWeb) || client.clientVersion >= to_client::kCountedListsSince;
}

void FitShownValueForOlderClients(to_client::ShownValue<>& shown) {
    if (shown.tag == ValueTag::kResource) shown = {};
    shown.items.clear();
    shown.withItems = false;
}

}  // namespace orvak::server
