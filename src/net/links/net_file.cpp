#include "net/links/net_file.h"

#include "utils/files/paths.h"

namespace orvak {

std::string NetFile::DisplayName() const {
    return std::string(GetFileName(path));
}

NetMsg NetFile::NewMessage() const {
    NetMsg message(type);
    message.key = packetKey;
    message.PutLong(crc);
    message.PutLong(pid);
    return message;
}

}  // namespace orvak
