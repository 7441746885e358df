// Four times the entries should take at most five times as long to add and find.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "utils/resources/cache.h"

namespace orvak {
namespace {

// Times a resource cache opened in a fresh temporary folder on each iteration, so no iteration
// meets entries left by an earlier one. Both benchmarks fill it through the same batched helper,
// whose checksums, kept in order of entry number, later serve as keys. One times the filling and a
// lookup of every entry by checksum and by name; the other leaves the filling untimed.
constexpr size_t kEntrySize = 200;

std::string NameOf(size_t number) {
    return "icons/" + std::to_string(number) + ".qxi";
}

std::vector<uint32_t> Fill(Cache& cache, size_t count) {
    std::vector<uint32_t> crcs;
    cache.SetBatchMode();
    for (size_t number = 0; number < count; ++number) {
        const std::string name = NameOf(number);
        // The name leads the contents so that each entry has bytes of its own: entry 0 is the 11
        // bytes of its name and 200 dots, 211 in all.
        crcs.push_back(cache.AddBytes(AsBytes(name + std::string(kEntrySize, '.')), name, RscType::kIcon).value());
    }
    cache.EndBatch();
    return crcs;
}

void AddAndFind(benchmark::State& state) {
    for (auto _ : state) {
        // Declared before the cache, so the folder is destroyed after it.
        const test::TempFolder folder;
        Cache cache;
        cache.Open(folder.Path("cache.rsc"));
        const std::vector<uint32_t> crcs = Fill(cache, state.range(0));
        for (size_t number = 0; number < crcs.size(); ++number) {
            if (cache.FindByCrc(crcs[number]) != cache.FindByName(NameOf(number))) state.SkipWithError("entry lost");
        }
    }
}

void RemoveHalfAndCompact(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const test::TempFolder folder;
        Cache cache;
        cache.Open(folder.Path("cache.rsc"));
        const std::vector<uint32_t> crcs = Fill(cache, state.range(0));
        state.ResumeTiming();

        cache.SetBatchMode();
        for (size_t number = 0; number < crcs.size(); number += 2) cache.RemoveEntry(*cache.FindByCrc(crcs[number]));
        if (!cache.Compact()) state.SkipWithError("compaction failed");
    }
}

BENCHMARK(AddAndFind)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveHalfAndCompact)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvak
