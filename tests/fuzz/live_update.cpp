// The hub's live updates, as a logged-in hub link reads them into its lists: several updates, split by zero bytes,
// each read into the lists that the ones before it left.

#include <string>
#include <vector>

#include "harness/fuzz_input.h"
#include "net/hub/live/live_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    std::string_view input = fuzz::Text(data, size);
    LiveLists lists;
    const LiveListEvents events{[](std::string_view) {}, [] {}};
    while (!input.empty()) {
        (void)lists.Apply(fuzz::TakePart(input), events);
        (void)lists.TakeBanListChange();
    }
    // The bans of foes live in the settings, which outlast the lists.
    std::vector<std::string> foes;
    for (const auto& entry : lists.Foes().InSortedOrder()) foes.emplace_back(entry.key);
    for (const std::string& foe : foes) lists.UnmarkFoe(foe, [](std::string_view) {});
    return 0;
}
