// The key file as a whole, and each key in it as the pager reads one: decoded, unlocked with the password that the
// input gives, and parsed.

#include "net/keys/key_file.h"
#include "harness/fuzz_input.h"
#include "net/keys/key_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    std::string_view input = fuzz::Text(data, size);
    const std::string_view password = fuzz::TakePart(input);
    const KeyFile file(fuzz::WriteScratchFile(kKeyFileName, input));
    for (const std::string& name : file.ListNames()) {
        const std::optional<std::string> text = file.Read(name);
        KeyData key;
        if (!text || !key.Decode(*text)) continue;
        for (const PwordCryptLevel level : {PwordCryptLevel::kPlain, PwordCryptLevel::kDigest}) {
            if (key.Unlock(password, level)) (void)key.ParseSections();
        }
    }
    return 0;
}
