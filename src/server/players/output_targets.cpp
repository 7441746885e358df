// Which client a script means.

#include "server/players/output.h"

namespace orvak::server {

Value ClientOfTarget(Value target) {
    const Mob* mob = GetMob(IdIfType(target, ValueTag::kMob));
    const ClientId client = mob ? mob->client : IdIfType(target, ValueTag::kClient);
    // Null covers three cases: a target that is neither mob nor client, a mob without a client,
    // and an id that the client table does not hold.
    return world.clients.Find(client) ? Value{ValueTag::kClient, client} : kNullValue;
}

ClientId GetClientOfUsr(Value usr) {
    const Mob* mob = GetMob(IdIfType(usr, ValueTag::kMob));
    if (!mob) RuntimeError("bad usr");
    return mob ? mob->client : kNoId;
}

}  // namespace orvak::server
