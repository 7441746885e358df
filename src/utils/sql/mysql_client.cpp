/*
 * Loads a MySQL-compatible client library at run time and fills the table of function pointers
 * that the driver calls through. Libraries are tried in the order given, and the first with every
 * required call wins; the stepped calls are looked for afterwards, and their absence only leaves a
 * flag unset.
 */
#include "utils/sql/mysql_client.h"

#include "platform/error_text.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// Fills the pointers of the stepped calls where the library has them all.
void FindSteppedCalls(MysqlClient& client) {
    // One missing call clears the flag for all, though the pointers that were found stay set; so
    // the flag, not a pointer, tells whether to step.
    bool complete = true;
#define ORVAK_MYSQL_FIND(name, result, parameters)                                     \
    client.name = reinterpret_cast<decltype(client.name)>(client.library.Find(#name)); \
    complete = client.name != nullptr && complete;
    ORVAK_MYSQL_STEPPED_CALLS(ORVAK_MYSQL_FIND)
#undef ORVAK_MYSQL_FIND
    client.hasSteppedCalls = complete;
}

/// Fills every pointer. False, with the reason, when the library lacks one.
bool FindCalls(MysqlClient& client, std::string& failure) {
    const auto find = [&](auto& pointer, const char* name) {
        void* address = client.library.Find(name);
        if (!address) failure = StrCat("missing ", name);
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
        return address != nullptr;
    };
    bool complete = true;
// The look-up stands before `&& complete`, so it runs even after a miss. With two calls missing,
// `failure` names the later one.
#define ORVAK_MYSQL_FIND(name, result, parameters) complete = find(client.name, #name) && complete;
    ORVAK_MYSQL_CALLS(ORVAK_MYSQL_FIND)
#undef ORVAK_MYSQL_FIND
    return complete;
}

}  // namespace

std::unique_ptr<MysqlClient> LoadMysqlClient(std::span<const std::string> libraryNames, std::string& failure) {
    std::string reasons;
    for (const std::string& name : libraryNames) {
        // Each name starts with a fresh client, so no pointer into a rejected library is carried
        // over.
        auto client = std::make_unique<MysqlClient>();
        client->library = platform::SharedLibrary::Load(name);
        std::string reason;
        if (!client->library) {
            reason = platform::ErrorText();
        } else if (FindCalls(*client, reason)) {
            FindSteppedCalls(*client);
            return client;
        } else {
            reason = StrCat(name, ": ", reason);
        }
        // Two failed names give "first reason; second reason" inside the brackets of the final
        // message.
        reasons += StrCat(reasons.empty() ? "" : "; ", reason);
    }
    failure = StrCat("no MySQL or MariaDB client library could be loaded (", reasons, ")");
    return nullptr;
}

}  // namespace orvak
