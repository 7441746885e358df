// What a turn's share of terminal input costs to take in: 300 terminals that type pieces of 1 KB without ending the
// line, as a crowd of strangers does, until the share of a turn, 4 MB, has been read. A world that ticks 40 times a
// second has 25 ms a tick, and a turn's share of input should take well under that.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "server/links/telnet/telnet_input.h"

namespace orvak::server {
namespace {

constexpr size_t kTerminals = 300;
constexpr size_t kPieceSize = 1024;
constexpr size_t kShareOfATurn = 4 * 1024 * 1024;

void HalfLinesOfATurn(benchmark::State& state) {
    const std::string piece(kPieceSize, 'x');
    std::vector<TelnetInput> terminals;
    for (auto _ : state) {
        state.PauseTiming();
        terminals.assign(kTerminals, TelnetInput());
        for (TelnetInput& terminal : terminals) terminal.SetLineTerminator("\r\n");
        state.ResumeTiming();
        for (size_t read = 0; read < kShareOfATurn; read += kPieceSize) {
            TelnetInput& terminal = terminals[read / kPieceSize % kTerminals];
            terminal.Feed(piece);
            benchmark::DoNotOptimize(terminal.TakeLine());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kShareOfATurn));
}

void LinesOfATurn(benchmark::State& state) {
    std::string piece(kPieceSize - 2, 'x');
    piece += "\r\n";
    TelnetInput terminal;
    terminal.SetLineTerminator("\r\n");
    for (auto _ : state) {
        for (size_t read = 0; read < kShareOfATurn; read += kPieceSize) {
            terminal.Feed(piece);
            benchmark::DoNotOptimize(terminal.TakeLine());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kShareOfATurn));
}

BENCHMARK(HalfLinesOfATurn)->Unit(benchmark::kMillisecond);
BENCHMARK(LinesOfATurn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvak::server
