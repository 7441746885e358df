#include "lexer/symbol_table.h"

#include <iterator>

#include "utils/containers/flags.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

/// Names are a few characters long, too short to be worth a call to compare.
bool SameText(std::string_view name, std::string_view text) {
    if (name.size() != text.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != text[i]) return false;
    }
    return true;
}

constexpr std::string_view kVocabulary[] = {
#define ORVAK_SYMBOL(name, text) text,
#include "lexer/symbols.def"
#undef ORVAK_SYMBOL
};

}  // namespace

SymbolTable::SymbolTable() {
    for (const std::string_view text : kVocabulary) Intern(text);
    // Two equal texts in the vocabulary would leave fewer symbols than the rest of the system counts on.
    if (views.size() != std::size(kVocabulary)) InternalBugPrinter("invalid keyword list.\n");
}

Symbol SymbolTable::Intern(std::string_view text) {
    const auto matches = [&](uint32_t id) { return SameText(views[id - 1], text); };
    const auto add = [&] {
        views.push_back(names.emplace_back(text));
        return static_cast<uint32_t>(views.size());
    };
    return Symbol{index.FindOrAdd(static_cast<uint32_t>(HashText(text)), matches, add)};
}

const char* SymbolTable::GetName(Symbol symbol) const {
    const uint32_t id = ToUnderlying(symbol);
    return id == 0 || id > views.size() ? nullptr : views[id - 1].data();
}

}  // namespace orvak
