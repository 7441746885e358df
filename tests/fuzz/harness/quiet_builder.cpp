/*
 * Compiles a project inside the scratch folder, which stays the working directory afterwards, and
 * saves only without errors; warnings do not prevent it.
 */
#include "harness/quiet_builder.h"

#include <unistd.h>

#include "harness/fuzz_input.h"

namespace orvak::fuzz {

bool QuietBuilder::Compile(std::string_view project) {
    if (chdir(ScratchFolder().c_str()) != 0) return false;
    const std::string name(project);
    int32_t errors = 0;
    int32_t warnings = 0;
    if (!LoadDB(name.c_str())) return false;
    GetErrorCounts(&errors, &warnings);
    return errors == 0 && SaveDB(name.c_str());
}

}  // namespace orvak::fuzz
