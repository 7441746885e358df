// What the front end asks of the files that go between the client and the world.

#include "api/zalk_client.h"
#include "client/resources/file_transfers.h"
#include "client/zalk_client_core.h"

namespace orvak {

void ZalkClient::ContinueWithDownload(std::string_view path, bool accept, uint32_t crc) {
    client::ContinueWithDownload(*core, crc, accept ? std::optional(path) : std::nullopt);
}

void ZalkClient::ContinueWithRun(bool accept, uint32_t crc) {
    client::ContinueWithRun(*core, crc, accept);
}

void ZalkClient::CancelDownload() {
    core->connection.CancelHubDownload();
    core->web.CancelRequests();
    if (client::GameLink* link = core->connection.Link()) link->CancelDownload();
}

void ZalkClient::CancelUpload() {
    if (client::GameLink* link = core->connection.Link()) link->CancelUpload();
}

}  // namespace orvak
