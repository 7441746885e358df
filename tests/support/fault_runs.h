#pragma once

#include <functional>
#include <string>

#include "platform/files/file_faults.h"

namespace orvak::test {

/// What a writer does in one run, and what it must leave: `restore` puts the old state back, `save` writes the new one
/// and says whether it succeeded, and `check` judges what is on disk afterwards, told of the fault (none on the run
/// that counts the steps) and of what `save` said.
struct FaultedWriter {
    std::function<void()> restore;
    std::function<bool()> save;
    std::function<void(const std::string& fault, bool saved)> check;
};

struct FaultTally {
    int faults = 0;  ///< Runs in which the planned fault happened.
    int runs = 0;
};

/// Runs the writer once to count its steps, then once for each kind of step and each place in the count with that step
/// failing, and each write again cut short.
FaultTally RunWithEveryFault(const FaultedWriter& writer);

/// The fault, for messages: "write 3 cut short".
std::string DescribeFault(const platform::FileFault& fault);

}  // namespace orvak::test
