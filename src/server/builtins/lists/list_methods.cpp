// The methods of lists. `Join` is among those of texts.

#include <algorithm>

#include "server/builtins/lists/list_operations.h"
#include "server/builtins/method_table.h"
#include "server/builtins/texts/text_pieces.h"

namespace orvak::server {
namespace {

// A subspan must not start past the end, so fewer arguments than `first` give an empty span.
std::span<const Value> ArgumentsFrom(const MethodCall& call, size_t first) {
    return call.Arguments().subspan(std::min(first, call.Arguments().size()));
}

/// A negative bound lies far beyond any list.
uint32_t Bound(const MethodCall& call, size_t index) {
    // In the cast -1 becomes 4,294,967,295.
    return static_cast<uint32_t>(call.Int(index));
}

uint32_t Position(const MethodCall& call, size_t index) {
    return FloatToU32Clamped(call.Number(index));
}

OwnedValue Add(MethodCall& call) {
    const RootedValue list(call.Src());
    // A list among the arguments adds its items, not itself: 1 and list(2, 3) add three items. The
    // root keeps the list through script code that an append may run.
    for (const Value& item : call.Arguments()) (IsListTag(item.tag) ? ListAddList : ListAppendOne)(list.Get(), item);
    return {};
}

OwnedValue Remove(MethodCall& call) {
    const RootedValue list(call.Src());
    bool removed = false;
    // The |= calls the removal for every argument, also after one has succeeded.
    for (const Value& item : call.Arguments())
        removed |= (IsListTag(item.tag) ? ListRemoveList : ListRemoveOne)(list.Get(), item);
    return NumberResult(removed);
}

OwnedValue RemoveAll(MethodCall& call) {
    // Gives the number of items removed, where Remove gives only whether there were any.
    return NumberResult(ListRemoveAll(call.Src(), call.Arguments()));
}

OwnedValue Find(MethodCall& call) {
    return NumberResult(ListFind(call.Src(), call[0], Bound(call, 1), Bound(call, 2)));
}

OwnedValue Copy(MethodCall& call) {
    return ListCopyRange(call.Src(), Bound(call, 0), Bound(call, 1));
}

OwnedValue Cut(MethodCall& call) {
    ListCut(call.Src(), Bound(call, 0), Bound(call, 1));
    return {};
}

OwnedValue Insert(MethodCall& call) {
    // Without items ListInsertAt changes nothing and gives the position back.
    if (call.Arguments().size() < 2) RuntimeError("not enough arguments");
    return NumberResult(ListInsertAt(call.Src(), Position(call, 0), ArgumentsFrom(call, 1)));
}

OwnedValue Swap(MethodCall& call) {
    ListSwap(call.Src(), Position(call, 0), Position(call, 1));
    return {};
}

OwnedValue Splice(MethodCall& call) {
    // A Start that is no number means the first item, since 0 would count as the end of the list.
    // The bounds keep their sign because ClampRange counts negative ones from the end.
    ListSplice(call.Src(), call[0].IsNumber() ? call.Int(0) : 1, call.Int(1), ArgumentsFrom(call, 2));
    return {};
}

OwnedValue Join(MethodCall& call) {
    return JoinText(call.Src(), ScriptText(call[0]), {call[1].IsNumber() ? call.Int(1) : 1, call.Int(2)});
}

constexpr BuiltinMethod kRows[] = {
    {FixedName::kAdd, Receiver::kList, Add},
    {FixedName::kRemove, Receiver::kList, Remove},
    {FixedName::kFind, Receiver::kList, Find},
    {FixedName::kCopy, Receiver::kList, Copy},
    {FixedName::kCut, Receiver::kList, Cut},
    {FixedName::kInsert, Receiver::kList, Insert},
    {FixedName::kSwap, Receiver::kList, Swap},
    {FixedName::kJoin, Receiver::kList, Join, Takes::kPlainArguments, 510},
    {FixedName::kSplice, Receiver::kList, Splice, Takes::kPlainArguments, 514},
    {FixedName::kRemoveAll, Receiver::kList, RemoveAll, Takes::kPlainArguments, 515},
};

}  // namespace

// The table has static storage, so the rows outlive the call.
MethodRows ListMethods() {
    return kRows;
}

}  // namespace orvak::server
