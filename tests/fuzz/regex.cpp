// The regex compiler on a pattern and flags, then the matcher on a subject, by bytes and by characters.

#include "harness/fuzz_input.h"
#include "utils/regex/regex_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    std::string_view input = fuzz::Text(data, size);
    const std::string_view pattern = fuzz::TakePart(input);
    const std::string_view flags = fuzz::TakePart(input);
    const std::optional<RegexProgram> program = regcomp(pattern, flags);
    if (!program) return 0;
    for (const bool isUtf8 : {false, true}) {
        const RegexOutcome outcome = regexec(*program, input, {.isUtf8 = isUtf8});
        if (outcome.match) (void)regexec(*program, input, {.start = outcome.match->groups[0].end, .isUtf8 = isUtf8});
    }
    return 0;
}
