/*
 * Gives each value kind the word that error messages use for it, with several kinds sharing one
 * word.
 */
#include "builder/syntax/value_kind.h"

namespace orvak::builder {

const char* ValueKindName(ValueKind kind) {
    using enum ValueKind;
    switch (kind) {
        case kNone: return "value";
        case kText: return "text";
        case kObjType: return "obj";
        case kImageType: return "image";
        case kTurfType: return "turf";
        case kInteger:
        case kFloat: return "num";
        case kProc: return "proc";
        case kInstruction: return "instruction";
        case kMobType: return "mob";
        case kIdArray:
        case kListType: return "list";
        case kAreaType: return "area";
        case kLink: return "link";
        case kFile:
        case kSavefileType: return "file";
        case kFixedVar:
        case kVarDef:
        case kVarRef: return "variable";
        case kMap: return "map";
        case kDatumType:
        case kModifiedType: return "user defined type";
        case kClientType: return "client";
    }
    // Reached only by a number that is no enumerator, such as 2. The switch has no default, so
    // compilers that check enum switches can report a kind without a case.
    return "";
}

}  // namespace orvak::builder
