/*
 * Measures the memory and time of the world model's basic work: an empty map, datums, objs, lists,
 * joined text and moves. The two memory benchmarks read the heap before and after building and
 * fail when the growth passes a limit. The others make their TestWorld before the timed loop, so
 * that its cost stays out of their figures.
 */
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "server/model/map/locations.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

using test::TestWorld;

// Large blocks are mapped outside the allocator's arenas and counted apart in hblkhd, so a big
// table would be missed if uordblks were read alone.
double HeapMegabytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024 * 1024);
}

// Must be called while what was built is still alive, with a reading taken before any of it was
// made. Both figures are in megabytes.
void ReportGrowth(benchmark::State& state, double before, double limit) {
    const double grown = HeapMegabytes() - before;
    state.counters["MB"] = grown;
    if (grown > limit) state.SkipWithError("takes too much memory");
}

std::vector<StringId> DeclareThreeVars(TestWorld& test) {
    return {test.DeclareVar(test.datum, "one"), test.DeclareVar(test.datum, "two"),
            test.DeclareVar(test.datum, "three")};
}

OwnedValue NewDatumWith(TypeId type, const std::vector<StringId>& vars) {
    OwnedValue datum = NewDatum(kNullValue, type);
    for (const StringId var : vars) SetObjVar(datum.Get(), var, MakeNumberValue(1));
    return datum;
}

void UntouchedMap(benchmark::State& state) {
    for (auto _ : state) {
        const double before = HeapMegabytes();
        const TestWorld test(1000, 1000, 1);
        // For a million turfs, 16 MB comes to some 16 bytes each, the rest of the world included.
        ReportGrowth(state, before, 16);
    }
}
BENCHMARK(UntouchedMap)->Unit(benchmark::kMillisecond);

void MillionDatums(benchmark::State& state) {
    for (auto _ : state) {
        const double before = HeapMegabytes();
        TestWorld test;
        const std::vector<StringId> vars = DeclareThreeVars(test);
        // Release takes each datum from its owner without dropping it, so all million still exist
        // when the growth is read. The limit of 150 MB allows about 157 bytes for each, three vars
        // included.
        for (int count = 0; count < 1'000'000; ++count) std::ignore = NewDatumWith(test.datum, vars).Release();
        ReportGrowth(state, before, 150);
    }
}
BENCHMARK(MillionDatums)->Unit(benchmark::kMillisecond);

/// Four times as many should take at most five times as long.
void FillOneContainer(benchmark::State& state) {
    const TestWorld test;
    const OwnedValue container = test.New(test.obj);
    std::vector<OwnedValue> objs;
    for (int count = 0; count < state.range(0); ++count) objs.push_back(test.New(test.obj));
    for (auto _ : state) {
        for (const OwnedValue& obj : objs) MoveMovableTo(obj.Get(), container.Get());
    }
}
BENCHMARK(FillOneContainer)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

void MakeAndDropDatum(benchmark::State& state) {
    TestWorld test;
    const std::vector<StringId> vars = DeclareThreeVars(test);
    for (auto _ : state) NewDatumWith(test.datum, vars);
}
BENCHMARK(MakeAndDropDatum);

void MakeAndDropObj(benchmark::State& state) {
    const TestWorld test;
    for (auto _ : state) NewObj(kNullValue, test.obj, kNullValue);
}
BENCHMARK(MakeAndDropObj);

void MakeAndDropList(benchmark::State& state) {
    const TestWorld test;
    const Value items[] = {MakeNumberValue(1), MakeNumberValue(2), MakeNumberValue(3)};
    for (auto _ : state) NewList(items);
}
BENCHMARK(MakeAndDropList);

void JoinAndDropText(benchmark::State& state) {
    const TestWorld test;
    const StringId left = InternPermanentString("a text of ");
    const StringId right = InternPermanentString("some length");
    // The OwnedValue is a temporary, so the joined text is let go within the same pass.
    for (auto _ : state) OwnedValue(MakeStringValue(ConcatStrings(left, right))).Get();
}
BENCHMARK(JoinAndDropText);

void MoveBetweenTurfs(benchmark::State& state) {
    const TestWorld test;
    const OwnedValue mob = test.New(test.mob);
    TurfId turf = 0;
    // Goes through 1 to 63, then 0, then 1 again, so that each move leads to another turf than the
    // one before.
    for (auto _ : state) MoveMovableTo(mob.Get(), MakeTurfValue(++turf % 64));
}
BENCHMARK(MoveBetweenTurfs);

}  // namespace
}  // namespace orvak::server
