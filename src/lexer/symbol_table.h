#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/symbol.h"
#include "utils/containers/intern_index.h"

namespace orvak {

/// Numbers texts. Starts with the predefined vocabulary.
class SymbolTable {
public:
    SymbolTable();

    Symbol Intern(std::string_view text);

    /// Null for `Symbol::kNone` and for a symbol not given out. The text lives as long as the table.
    const char* GetName(Symbol symbol) const;

private:
    std::deque<std::string> names;        ///< Where the texts live; a deque never moves them.
    std::vector<std::string_view> views;  ///< Of `names`, by number from 1, for quick comparing.
    InternIndex index;
};

}  // namespace orvak
