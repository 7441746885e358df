// A settings file, read into its set and written back out.

#include "harness/fuzz_input.h"
#include "utils/settings/config_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    ConfigRecords records(ConfigSetEnum::kBan);
    records.Parse(fuzz::Text(data, size), ConfigLevel::kUser);
    (void)records.Format(ConfigLevel::kUser);
    return 0;
}
