#include "lexer/symbol_table.h"

#include "utils/containers/flags.h"

namespace orvak {
namespace {

constexpr std::string_view kVocabulary[] = {
#define ORVAK_SYMBOL(name, text) text,
#include "lexer/symbols.def"
#undef ORVAK_SYMBOL
};

}  // namespace

SymbolTable::SymbolTable() {
    for (const std::string_view text : kVocabulary) Intern(text);
}

Symbol SymbolTable::Intern(std::string_view text) {
    const auto matches = [&](uint32_t id) { return names[id - 1] == text; };
    const auto add = [&] {
        names.emplace_back(text);
        return static_cast<uint32_t>(names.size());
    };
    return Symbol{index.FindOrAdd(static_cast<uint32_t>(HashText(text)), matches, add)};
}

const char* SymbolTable::GetName(Symbol symbol) const {
    const uint32_t id = ToUnderlying(symbol);
    return id == 0 || id > names.size() ? nullptr : names[id - 1].c_str();
}

}  // namespace orvak
