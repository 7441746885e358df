// The ends of the procs that every object has, and the mouse procs of atoms.

#include "server/builtins/methods/method_table.h"
#include "server/model/objects/deletion.h"

namespace orvak::server {
namespace {

OwnedValue Delete(MethodCall& call) {
    DestroyObject(call.Src());
    return {};
}

constexpr BuiltinMethod MouseProc(StringId name, uint32_t sinceVersion = 0) {
    return {name, kAtoms, ReturnNull, Takes::kArgumentList, sinceVersion};
}

constexpr BuiltinMethod kMethods[] = {
    {FixedName::kNew, kAnyReceiver, ReturnNull},
    {FixedName::kNew, kAtoms | Receiver::kImage, ReturnNull, Takes::kArgumentList},
    {FixedName::kDel, kAnyReceiver, ReturnNull},
    {FixedName::kDel, kMovables | Receiver::kArea | Receiver::kImage | Receiver::kDatum, Delete},
    {FixedName::kStat, kAnyReceiver, ReturnNull},

    MouseProc(FixedName::kClick),
    MouseProc(FixedName::kDblClick),
    MouseProc(FixedName::kMouseDown, 305),
    MouseProc(FixedName::kMouseUp, 305),
    MouseProc(FixedName::kMouseDrag, 305),
    MouseProc(FixedName::kMouseDrop, 305),
    MouseProc(FixedName::kMouseEntered, 311),
    MouseProc(FixedName::kMouseExited, 311),
    MouseProc(FixedName::kMouseMove, 508),
    MouseProc(FixedName::kMouseWheel, 508),
};

}  // namespace

MethodRows ObjectMethods() {
    return kMethods;
}

}  // namespace orvak::server
