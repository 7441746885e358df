#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "builder/codegen/node_compiler.h"
#include "utils/containers/flags.h"

namespace orvak::builder {

struct ArgumentCount {
    static constexpr uint16_t kAny = 0xFFFF;

    uint16_t least;
    uint16_t most;
};

enum class CallTrait : uint8_t {
    kArglist = 0x1,      ///< The form for named arguments or `arglist(list)`, which pushes that list.
    kExtraArgs = 0x2,    ///< A further argument is reported as "extra args".
    kPadded = 0x4,       ///< The count operand is always the most, and the arguments are padded to it.
    kNeedsClient = 0x8,  ///< The version is demanded of clients too.
    kShowsIcons = 0x10,
    kOlderWhenFolded = 0x20,  ///< A call that is folded needs no particular version.
};

/// What an omitted argument is, where that is not null.
struct DefaultArgument {
    uint8_t position = UINT8_MAX;
    int8_t number = 0;
};

/// One way to call a built-in proc. How many arguments are pushed, and which operands follow, is the opcode's to say:
/// with a count it takes all that were written, and with a reference it changes the variable given first.
struct CallForm {
    Symbol name;
    ArgumentCount arguments;
    Opcode opcode;
    Result result;
    uint16_t serverVersion = 0;
    Flags<CallTrait> traits = {};
    std::array<DefaultArgument, 2> defaults = {};
};

/// All forms. Those of one proc are adjacent, and the first that fits a call is taken.
std::span<const CallForm> CallForms();

}  // namespace orvak::builder
