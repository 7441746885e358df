// The mouse procs. A client's passes the event on to the atom under the pointer, whose own does nothing.

#include <vector>

#include "server/builtins/method_table.h"

namespace orvak::server {
namespace {

struct MouseProc {
    StringId name;
    // Stays 0 for the procs listed without a version.
    uint32_t sinceVersion = 0;
};

constexpr MouseProc kMouseProcs[] = {
    {FixedName::kClick},
    {FixedName::kDblClick},
    {FixedName::kMouseDown, 305},
    {FixedName::kMouseUp, 305},
    {FixedName::kMouseDrag, 305},
    {FixedName::kMouseDrop, 305},
    {FixedName::kMouseEntered, 311},
    {FixedName::kMouseExited, 311},
    {FixedName::kMouseMove, 508},
    {FixedName::kMouseWheel, 508},
};

OwnedValue PassOnToAtom(MethodCall& call) {
    // Once the first argument is known to be an atom there is at least one argument, so
    // `subspan(1)` below is valid. The atom becomes the receiver and the remaining arguments keep
    // their order.
    if (!IsAtomTag(call[0].tag)) return {};
    return OwnedValue::Adopt(
        CallProcByName(call.Usr(), kServerQuery, call.Name(), call[0], call.Arguments().subspan(1)));
}

// Each name gives two rows with the same version, one for atoms and one for the client.
std::vector<BuiltinMethod> MakeRows() {
    std::vector<BuiltinMethod> rows;
    for (const auto [name, sinceVersion] : kMouseProcs) {
        rows.push_back({name, kAtoms, ReturnNull, Takes::kArgumentList, sinceVersion});
        rows.push_back({name, Receiver::kClient, PassOnToAtom, Takes::kPlainArguments, sinceVersion});
    }
    return rows;
}

}  // namespace

MethodRows MouseMethods() {
    // Built on the first call and kept, so the rows outlive the return.
    static const std::vector<BuiltinMethod> rows = MakeRows();
    return rows;
}

}  // namespace orvak::server
