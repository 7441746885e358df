// The ends of the procs that every object has.

#include "server/builtins/method_table.h"
#include "server/model/objects/deletion.h"

namespace orvak::server {
namespace {

OwnedValue Delete(MethodCall& call) {
    DestroyObject(call.Src());
    return {};
}

// The new and delete procs each have a general row and one for a narrower set of receivers. Of the
// delete rows, the general one does nothing and the narrower one destroys the object.
constexpr BuiltinMethod kMethods[] = {
    {FixedName::kNew, kAnyReceiver, ReturnNull},
    {FixedName::kNew, kAtoms | Receiver::kImage, ReturnNull, Takes::kArgumentList},
    {FixedName::kDel, kAnyReceiver, ReturnNull},
    {FixedName::kDel, kMovables | Receiver::kArea | Receiver::kImage | Receiver::kDatum, Delete},
    {FixedName::kStat, kAnyReceiver, ReturnNull},
};

}  // namespace

MethodRows ObjectMethods() {
    return kMethods;
}

}  // namespace orvak::server
