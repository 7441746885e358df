#pragma once

#include <span>
#include <string_view>

#include "server/builtins/receivers.h"

// A built-in var is a row in the table of its family, and a family is a file and a line in families.def.

namespace orvak::server {

/// Both functions are given an object that exists. A null one leaves the access to the declared vars, or to whatever
/// else its kind does with a name that it does not know.
struct BuiltinVar {
    using Read = OwnedValue (*)(Value object, StringId name);
    using Write = void (*)(Value object, StringId name, Value value);

    StringId name;
    Receivers receivers;
    Read read;
    Write write;
    uint32_t sinceVersion = 0;
};

using VarRows = std::span<const BuiltinVar>;

#define ORVAK_VAR_FAMILY(Name) VarRows Name##Vars();
#include "server/builtins/variables/families.def"
#undef ORVAK_VAR_FAMILY

/// "Cannot write to atom.type.", with the word for the object's kind.
void RefuseWrite(Value object, StringId name, Value value);
/// "Cannot read from obj.public."
OwnedValue RefuseRead(Value object, StringId name);

/// Reads as the object's special list of this kind.
template <ValueTag kList>
OwnedValue ReadSpecialList(Value object, StringId) {
    return OwnedValue(MakeRawValue(object.datum, kList));
}

/// Assigns to whichever special list the var reads as.
void WriteSpecialList(Value object, StringId name, Value value);

/// Call it after moving a player between mobs: a proc whose `usr` has gone with that ends at once.
void StopProcIfUsrIsGone();

}  // namespace orvak::server
