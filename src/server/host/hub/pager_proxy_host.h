#pragma once

// What the local pager tells the running world goes to it while its facade lives.

namespace orvak::server {

void RegisterPagerProxyHost();
void UnregisterPagerProxyHost();

}  // namespace orvak::server
