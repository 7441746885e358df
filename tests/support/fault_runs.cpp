/*
 * Saves once without a fault to count the file steps, then again from the restored state for each
 * counted step, with that step failing. The first run's counts bound the later loops, so a save
 * must take the same steps each time.
 */
#include "support/fault_runs.h"

#include <array>
#include <string_view>

namespace orvak::test {

using platform::FileFault;
using platform::FileStep;

namespace {

// In the order of FileStep, whose value is the index here.
constexpr std::array<std::string_view, platform::kFileStepCount> kStepNames = {"write", "flush", "sync", "rename",
                                                                               "read"};

}  // namespace

std::string DescribeFault(const FileFault& fault) {
    return std::string(kStepNames[static_cast<size_t>(fault.step)]) + " " + std::to_string(fault.nth) +
           (fault.cutsShort ? " cut short" : "");
}

FaultTally RunWithEveryFault(const FaultedWriter& writer) {
    FaultTally tally;
    writer.restore();
    // Places count from 1, so 0 matches no step.
    platform::PlanFileFault(FileFault{.nth = 0});
    const bool saved = writer.save();
    const std::array<uint32_t, platform::kFileStepCount> counts = platform::FileStepCounts();
    platform::PlanFileFault(std::nullopt);
    writer.check("", saved);

    for (size_t step = 0; step < platform::kFileStepCount; ++step) {
        for (uint32_t nth = 1; nth <= counts[step]; ++nth) {
            for (const bool cutsShort : {false, true}) {
                // Only writes can be cut short: 2 writes and 1 flush make 2 * 2 + 1 = 5 runs.
                if (cutsShort && step != static_cast<size_t>(FileStep::kWrite)) continue;
                const FileFault fault{static_cast<FileStep>(step), nth, cutsShort};
                writer.restore();
                platform::PlanFileFault(fault);
                const bool savedNow = writer.save();
                const bool happened = platform::FileFaultHappened();
                // Lifted before the check, whose own file steps might otherwise meet the fault.
                platform::PlanFileFault(std::nullopt);
                ++tally.runs;
                tally.faults += happened;
                writer.check(DescribeFault(fault), savedNow);
            }
        }
    }
    return tally;
}

}  // namespace orvak::test
