/*
 * Drives loops in two halves: a setup that decides what a loop runs over, and a step that hands
 * out one value per call until nothing is left. Both work on the `IterationState` that
 * `frame.loop` points at, whose `position` is the cursor throughout: an index into the items, an
 * id in a world table, or the next number. Loops over lists, contents, views and blocks walk items
 * found at the start, while world loops search the live tables step by step. Stepping relies on
 * the kind and filter that setup leaves.
 */
#include "server/interpreter/iteration.h"

#include <algorithm>

#include "server/builtins/lists/type_filter.h"
#include "server/builtins/lists/value_iterator.h"
#include "server/builtins/movement/view_arguments.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/world/turfs.h"
#include "server/players/sight/view_queries.h"
#include "server/procs/list_walks.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

/// Null never passes, and all kinds of text are one, as are all kinds of file.
InputTypes NormaliseFilter(InputTypes filter) {
    // An empty filter stands for no test at all: `NextWalkedItem` then hands out each item
    // unasked.
    if (filter.Has(InputType::kAnything)) return {};
    filter.Clear(InputType::kNull);
    if (filter.Has(kTextInputTypes)) filter = filter.Without(kTextInputTypes) | InputType::kText;
    if (filter.Has(kFileInputTypes)) filter = filter.Without(kFileInputTypes) | InputType::kFile;
    return filter;
}

// Setting a loop up. The items are gathered without references, and take them once they are all there.

struct ViewLoop {
    LoopKind kind;
    ViewCollector* collect;
    bool findsOnlyMobs;
};

constexpr ViewLoop kViewLoops[] = {
    {LoopKind::kView, CollectView, false},      {LoopKind::kOView, CollectOView, false},
    {LoopKind::kRange, CollectRange, false},    {LoopKind::kORange, CollectORange, false},
    {LoopKind::kViewers, CollectViewers, true}, {LoopKind::kOViewers, CollectOViewers, true},
    {LoopKind::kHearers, CollectHearers, true}, {LoopKind::kOHearers, CollectOHearers, true},
};

bool HasContents(Value container) {
    using enum ValueTag;
    return IsAtomTag(container.tag) || container.Is(kMobContents) || container.Is(kObjContents) ||
           container.Is(kTurfContents) || container.Is(kAreaContents);
}

// The loop holds references to these copies, so a change to the container cannot take an item from
// under it.
void CopyItems(IterationState& loop, std::span<const Value> items) {
    loop.items.assign(items.begin(), items.end());
    ValueArrayIncRef(loop.items);
}

void BeginContainerLoop(IterationState& loop, Value container) {
    if (ListRecord* list = GetList(container)) {
        WalkInPlace(loop, *list);
    } else if (container.Is(ValueTag::kWorld) || container.Is(ValueTag::kWorldContents)) {
        // Only the kind changes here; `NarrowToWorldWalk` settles the filter afterwards, and the
        // tables are read while stepping.
        loop.kind = LoopKind::kWorldAtoms;
    } else if (HasContents(container)) {
        ValueIterator walk(container);
        for (std::optional<Value> item = walk.Next(loop.filter); item; item = walk.Next(loop.filter)) {
            loop.items.push_back(*item);
        }
        ValueArrayIncRef(loop.items);
    } else if (IsListTag(container.tag) || container.Is(ValueTag::kRefRecord)) {
        CopyItems(loop, SpecialListItems(container));
    }
}

// `kBlock` and the view kinds read `sources[0]` and `sources[1]`, so the caller must pass at least
// two. The kinds that walk the world also come through here, match no branch and gather nothing,
// since they need no items.
void BeginMapLoop(IterationState& loop, std::span<const Value> sources, Value usr) {
    const auto view = std::ranges::find(kViewLoops, loop.kind, &ViewLoop::kind);
    if (view != std::end(kViewLoops)) {
        const ViewArguments arguments = ReadViewArguments(sources[0], sources[1], usr);
        view->collect(arguments.center, arguments.size, view->findsOnlyMobs ? InputType::kMob : loop.filter,
                      loop.items);
    } else if (loop.kind == LoopKind::kBlockXyz) {
        const TurfBox box = ReadBlockArguments(sources);
        BlockTurfs(box.first, box.second, loop.items);
    } else if (loop.kind == LoopKind::kBlock) {
        const std::optional<TurfPoint> first = TurfValueToXYZ(sources[0]);
        const std::optional<TurfPoint> second = TurfValueToXYZ(sources[1]);
        if (first && second) BlockTurfs(*first, *second, loop.items);
    }
    ValueArrayIncRef(loop.items);
}

// Stepping.

/// Goes on from `position` to the table's next record that passes the test.
std::optional<Value> NextRecord(const RecordSlots& table, ValueTag tag, uint32_t& position, auto passes) {
    // Ids can have gaps. With records at 0 and 2 and a limit of 3, the first call returns 0 and
    // leaves `position` at 1, the second skips 1, returns 2 and leaves 3, and the third finds the
    // end.
    while (position < table.IdLimit()) {
        const uint32_t id = position++;
        if (const Counted* record = table.FindCounted(id); record && passes(*record)) return Value{tag, id};
    }
    return std::nullopt;
}

std::optional<Value> NextRecord(const RecordSlots& table, ValueTag tag, uint32_t& position) {
    return NextRecord(table, tag, position, [](const Counted&) { return true; });
}

std::optional<Value> NextAtomOfKind(InputType kind, uint32_t& position) {
    if (kind == InputType::kMob) return NextRecord(world.mobs, ValueTag::kMob, position);
    if (kind == InputType::kObj) return NextRecord(world.objs, ValueTag::kObj, position);
    if (kind == InputType::kArea) return NextRecord(world.areas, ValueTag::kArea, position);
    return position < world.map.extent.TurfCount() ? std::optional(MakeTurfValue(position++)) : std::nullopt;
}

/// The filter holds the kinds that have yet to be walked. A loop meets the turfs before the areas, although an index
/// into the world's contents counts the areas first.
std::optional<Value> NextAtom(IterationState& loop) {
    for (const InputType kind : {InputType::kMob, InputType::kObj, InputType::kTurf, InputType::kArea}) {
        if (!loop.filter.Has(kind)) continue;
        if (const std::optional<Value> atom = NextAtomOfKind(kind, loop.position)) return atom;
        // A finished kind leaves the filter so that the next call does not return to it, and the
        // shared cursor goes back to 0, or the next table would be entered at the last one's end.
        loop.filter.Clear(kind);
        loop.position = 0;
    }
    return std::nullopt;
}

std::optional<Value> NextOfType(Value type, uint32_t& position) {
    // The cast to `Datum` holds because only the walk over `world.datums` uses this test; the
    // other types take every record of their table.
    const auto isOfType = [ancestor = GetTypeRecord(type.datum)](const Counted& datum) {
        const Type* own = GetTypeRecord(static_cast<const Datum&>(datum).type);
        return own && ancestor && IsSubtype(*own, *ancestor);
    };
    switch (type.tag) {
        case ValueTag::kDatumType: return NextRecord(world.datums, ValueTag::kDatum, position, isOfType);
        case ValueTag::kSavefileType: return NextRecord(world.savefiles, ValueTag::kSavefile, position);
        case ValueTag::kListType: return NextRecord(world.lists, ValueTag::kList, position);
        case ValueTag::kClientType: return NextRecord(world.clients, ValueTag::kClient, position);
        default: return std::nullopt;
    }
}

std::optional<Value> NextNumber(IterationState& loop) {
    // `position` carries a signed number in unsigned bits. A loop from -2 stores 0xFFFFFFFE, which
    // reads back as -2, and the increment wraps through 0xFFFFFFFF to 0.
    const auto number = static_cast<float>(static_cast<int32_t>(loop.position));
    // The end is included: from 1 to 3 gives 1, 2 and 3. The negated comparison also stops the
    // loop when the end is NaN, which `number > end` would not.
    if (!(ValueToFloat(loop.value) >= number)) return std::nullopt;
    ++loop.position;
    return MakeNumberValue(number);
}

std::optional<Value> NextWalkedItem(IterationState& loop) {
    while (loop.position < loop.walk.size()) {
        const Value item = loop.walk[loop.position++];
        if (loop.filter.IsEmpty() || MatchesTypeFilter(item, loop.filter)) return item;
    }
    return std::nullopt;
}

/// The world's kinds as the one kind that serves them all.
void NarrowToWorldWalk(IterationState& loop) {
    constexpr std::pair<LoopKind, InputType> kSingleKinds[] = {{LoopKind::kWorldMobs, InputType::kMob},
                                                               {LoopKind::kWorldObjs, InputType::kObj},
                                                               {LoopKind::kWorldTurfs, InputType::kTurf},
                                                               {LoopKind::kWorldAreas, InputType::kArea}};
    for (const auto& [kind, atoms] : kSingleKinds) {
        if (loop.kind != kind) continue;
        loop.kind = LoopKind::kWorldAtoms;
        loop.filter = atoms;
    }
    // Elsewhere an empty filter lets everything pass, but `NextAtom` uses it as the list of kinds
    // still to walk, and would end at once with none.
    if (loop.kind == LoopKind::kWorldAtoms && loop.filter.IsEmpty()) loop.filter = kAtomInputTypes;
}

}  // namespace

void BeginLoop(ProcFrame& frame, LoopKind kind, CodeWord filter, std::span<const Value> sources) {
    if (!frame.loop) OpenInnerLoop(frame);
    IterationState& loop = *frame.loop;
    ClearIteration(loop);
    loop.kind = kind;
    loop.filter = NormaliseFilter(InputTypes::FromBits(filter));
    // The raw word is compared, as here it marks a search by type; the type is then the second
    // source.
    if (kind == LoopKind::kList && filter == kLoopFilterByType) {
        loop.kind = LoopKind::kWorldByType;
        ValueAssign(loop.value, sources[1]);
    } else if (kind == LoopKind::kList) {
        BeginContainerLoop(loop, sources[0]);
    } else if (kind == LoopKind::kNumbers) {
        loop.position = static_cast<uint32_t>(FloatToInt32Clamped(ValueToFloat(sources[0])));
        ValueAssign(loop.value, sources[1]);
    } else {
        BeginMapLoop(loop, sources, frame.Usr());
    }
    // Comes after the branches because `BeginContainerLoop` can turn a list loop into a walk of
    // the world's atoms.
    NarrowToWorldWalk(loop);
    // The span is taken only once the items are all in, as adding to them can move their storage.
    // A list walked in place keeps the span it was given.
    if (!loop.walked) loop.walk = loop.items;
    loop.isPlain = loop.filter.IsEmpty();
}

void BeginListLoop(ProcFrame& frame, CodeWord filter, const Value& container) {
    if (!frame.loop) OpenInnerLoop(frame);
    IterationState& loop = *frame.loop;
    ListRecord* list = GetList(container);
    // Letting go of what the loop holds could run `Del` procs, which may take the list away.
    const bool holdsNothing = loop.items.empty() && !IsCounted(loop.value.tag);
    // The general path clears the loop of its old values. What follows is a shortcut for when
    // there is nothing to release, which is why it can overwrite `loop.value` directly.
    if (!list || !holdsNothing) return BeginLoop(frame, LoopKind::kList, filter, {&container, 1});
    loop.kind = LoopKind::kList;
    loop.position = 0;
    loop.value = kNullValue;
    loop.filter = NormaliseFilter(InputTypes::FromBits(filter));
    loop.isPlain = loop.filter.IsEmpty();
    WalkInPlace(loop, *list);
}

// A slot from an earlier loop at this depth is used again as it stands: with two slots and a depth
// of 1, `loops[1]` is taken and the depth becomes 2. Nothing is reset here, so whoever begins the
// loop must deal with old contents.
void OpenInnerLoop(ProcFrame& frame) {
    FrameExtras& extras = frame.Extras();
    if (extras.loopDepth == extras.loops.size()) extras.loops.emplace_back();
    frame.loop = &extras.loops[extras.loopDepth++];
}

std::optional<Value> NextLoopItem(ProcFrame& frame) {
    if (!frame.loop) return std::nullopt;
    IterationState& loop = *frame.loop;
    if (WalksItems(loop.kind)) return NextWalkedItem(loop);
    switch (loop.kind) {
        case LoopKind::kWorldAtoms: return NextAtom(loop);
        case LoopKind::kWorldByType: return NextOfType(loop.value, loop.position);
        default: return NextNumber(loop);
    }
}

}  // namespace orvak::server
