/*
 * Links predefined symbols and fixed names that have the same text, in both directions. The links
 * are built once, on the first query, and then only read through two arrays indexed by symbol and
 * by fixed name.
 */
#include "builder/names/fixed_name_symbols.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace orvak::builder {
namespace {

// The first entry takes index 0, the place of `Symbol::kNone`, so the symbols from the list start
// at 1.
constexpr std::string_view kSymbolTexts[] = {
    "",
#define ORVAK_SYMBOL(name, text) text,
#include "lexer/symbols.def"
#undef ORVAK_SYMBOL
};

constexpr uint32_t kSymbolCount = std::size(kSymbolTexts);

struct NameLinks {
    std::array<std::optional<FixedName>, kSymbolCount> fixedNames;
    std::array<Symbol, kFixedNameCount> symbols;
};

NameLinks LinkNames() {
    std::unordered_map<std::string_view, FixedName> fixedNamesByText;
    // Counts down so that the lowest id is written last and wins when texts repeat. With one text
    // at ids 3 and 7, the symbol links to 3, and 7 is left without a symbol.
    for (StringId id = kFixedNameCount; id-- > 0;) fixedNamesByText[kFixedNameTexts[id]] = static_cast<FixedName>(id);

    NameLinks links;
    // The optionals of the other array start empty by themselves, but the symbols would be left
    // uninitialized.
    links.symbols.fill(Symbol::kNone);
    for (uint32_t symbol = 1; symbol < kSymbolCount; ++symbol) {
        const auto fixed = fixedNamesByText.find(kSymbolTexts[symbol]);
        if (fixed == fixedNamesByText.end()) continue;
        links.fixedNames[symbol] = fixed->second;
        links.symbols[fixed->second] = static_cast<Symbol>(symbol);
    }
    return links;
}

const NameLinks& Links() {
    static const NameLinks kLinks = LinkNames();
    return kLinks;
}

}  // namespace

std::optional<FixedName> FixedNameOf(Symbol symbol) {
    const auto index = static_cast<uint32_t>(symbol);
    // Symbols beyond the predefined ones are valid input and give nothing.
    return index < kSymbolCount ? Links().fixedNames[index] : std::nullopt;
}

Symbol SymbolOf(FixedName name) {
    return name < kFixedNameCount ? Links().symbols[name] : Symbol::kNone;
}

}  // namespace orvak::builder
