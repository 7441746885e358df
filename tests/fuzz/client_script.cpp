// A client script, as a world sends it or a player keeps it: its macros, aliases and settings.

#include "harness/fuzz_input.h"
#include "script/script_files/script_parser.h"

namespace orvak {
namespace {

/// Keeps nothing that the script defines.
class ForgettingParser final : public ScriptParser {
    void OutputError(std::string_view) override {}
    void OutputText(std::string_view) override {}
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition>) override {}
};

}  // namespace
}  // namespace orvak

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    ForgettingParser parser;
    parser.SetFileAccess(ScriptFileAccess::kNone);
    parser.Load(nullptr, fuzz::Text(data, size));
    return 0;
}
