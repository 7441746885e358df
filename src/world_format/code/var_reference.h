#pragma once

#include <cstdint>

#include "world_format/code/opcodes.h"

namespace orvak {

/// A reference is the run of words that tells an instruction where a variable lives. Each word is one of these codes,
/// or else the name of a var of the frame's chain object. `a.b.c`, with a local `a`, is
///
///     kChain  kLocal 0  kChain  "b"  "c"
enum class VarCode : CodeWord {
    kUsr = 0xFFCD,
    kSrc = 0xFFCE,
    kArgs = 0xFFCF,
    kDot = 0xFFD0,  ///< The proc's result.

    // The names of a `set` statement. Only the compiler gives them a meaning.
    kSetName = 0xFFD1,
    kSetDesc = 0xFFD2,
    kSetPublic = 0xFFD3,
    kSetHidden = 0xFFD4,
    kSetWaitfor = 0xFFD6,
    kSetCategory = 0xFFD7,
    kSetInvisibility = 0xFFEB,
    kSetPopupMenu = 0xFFEC,
    kSetBackground = 0xFFED,
    kSetInstant = 0xFFEE,

    kDereference = 0xFFD5,     ///< Then the reference of a pointer.
    kChainObject = 0xFFD8,     ///< The frame's chain object.
    kArgument = 0xFFD9,        ///< Then its index.
    kLocal = 0xFFDA,           ///< Then its index.
    kGlobal = 0xFFDB,          ///< Then its var definition id.
    kChain = 0xFFDC,           ///< Then a reference whose value becomes the chain object, and one to go on with.
    kCallProcByName = 0xFFDD,  ///< Then a name and an argument count. Called on the chain object.
    kCallVerbByName = 0xFFDE,
    kCallProcById = 0xFFDF,  ///< Then the id of a proc that has the name to call, and an argument count.
    kCallVerbById = 0xFFE0,
    kTestFlag = 0xFFE1,
    kLiteral = 0xFFE2,      ///< Then a constant.
    kIndex = 0xFFE3,        ///< The frame's index value.
    kListElement = 0xFFE4,  ///< The chain object, indexed by the index value.
    kWorld = 0xFFE5,
    kNull = 0xFFE6,
    kInitial = 0xFFE7,    ///< Then a reference.
    kIsSaved = 0xFFE8,    ///< Then a reference.
    kExpanding = 0xFFE9,  ///< Whether an argument's list is being computed to complete a typed command.
    kAddressOf = 0xFFEF,  ///< Then a reference.
};

/// The argument count of a call that passes one list of arguments.
inline constexpr CodeWord kArglistCount = 0xFFFF;

constexpr bool IsVarCode(CodeWord word) {
    return word >= static_cast<CodeWord>(VarCode::kUsr) && word <= static_cast<CodeWord>(VarCode::kAddressOf);
}

/// A name whose string id could be taken for a code is written with a mark above its 24 bits.
constexpr CodeWord NameToWord(uint32_t nameId) {
    constexpr CodeWord kNameMark = 0x10000000;
    return IsVarCode(nameId) ? nameId | kNameMark : nameId;
}

constexpr uint32_t NameFromWord(CodeWord word) {
    return word & 0xFFFFFF;
}

}  // namespace orvak
