/*
 * Keeps the definitions of a name as a linked stack: defining puts a macro in front of the older
 * one, undefining steps back.
 */
#include "lexer/macro_table.h"

#include <utility>

namespace orvak {

void MacroTable::Define(Symbol name, Macro macro) {
    macro.body += ' ';
    macro.hidden = Find(name);
    if (ToUnderlying(name) >= newest.size()) newest.resize(ToUnderlying(name) + 1);
    // Growing a deque at its end leaves its elements in place, so earlier pointers stay valid.
    newest[ToUnderlying(name)] = &macros.emplace_back(std::move(macro));
}

void MacroTable::UndefineNewest(Symbol name) {
    if (const Macro* macro = Find(name)) newest[ToUnderlying(name)] = macro->hidden;
}

}  // namespace orvak
