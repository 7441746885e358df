#include "net/links/link_stats.h"

#include <string_view>

#include "net/links/socket_lib.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

std::string_view RemoteAddress(std::string_view address) {
    return address == kLocalHostAddress ? std::string_view() : address;
}

}  // namespace

LinkStats::LinkStats() : startTime(TimeLib::Now().seconds) {}

void LinkStats::Merge(const LinkStats& other) {
    ++connectionCount;
    read.Add(other.read);
    written.Add(other.written);
    writes += other.writes;
    startTime = other.startTime - (endTime - startTime);
    endTime = other.endTime;
}

bool LinkStats::SameSource(const LinkStats& other) const {
    return source == other.source && RemoteAddress(address) == RemoteAddress(other.address) &&
           EqualsNoCase(name, other.name) && kind == other.kind;
}

}  // namespace orvak
