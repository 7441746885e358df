#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "lexer/symbol.h"
#include "utils/containers/flags.h"

namespace orvak {

inline constexpr size_t kMaxMacroParameters = 20;

struct Macro {
    std::string body;  ///< Ends in a blank, so that it never runs into the word after it.
    bool isFunctionLike = false;
    bool isVariadic = false;  ///< The last parameter takes the remaining arguments.
    std::vector<std::string> parameters;
    const Macro* hidden = nullptr;  ///< The definition of the same name before this one.
};

/// A stack of definitions for each name. A macro stays in memory when it is undefined, since the lexer may be in the
/// middle of its body.
class MacroTable {
public:
    /// Appends the blank to the body.
    void Define(Symbol name, Macro macro);
    void UndefineNewest(Symbol name);

    /// The newest definition; null when there is none.
    const Macro* Find(Symbol name) const {
        return ToUnderlying(name) < newest.size() ? newest[ToUnderlying(name)] : nullptr;
    }

private:
    std::deque<Macro> macros;
    std::vector<const Macro*> newest;
};

}  // namespace orvak
