#pragma once

#include <string>
#include <string_view>

// The ways in which the client reaches its front end. Each fetches the facade afresh, so that a destroyed one is never
// called: with none, text is dropped and questions answer no.

namespace orvak {
class ZalkClient;
}

namespace orvak::client {

/// The facade whose core exists, or null.
ZalkClient* FrontEnd();

/// Console text, which front ends read as markup.
void FrontEndPuts(std::string_view text, bool failure = false);
/// A console line whose format is the client's markup and whose texts are shown as they are written: what each "%s"
/// (and "%c") makes is given with the marks of markup written as references, so that a name, an address or a
/// message that a world, a peer or the hub chose reads as the very text it is. A text that is markup on purpose goes
/// to `FrontEndPuts`.
[[gnu::format(printf, 1, 2)]] void ClientPrintf(const char* format, ...);
/// A name or a path within console text or a question's text, with the marks of markup written as references, so that
/// it reads as the very text that the client acts on.
std::string AsMarkup(std::string_view text);
/// The status line.
void FrontEndStatus(std::string_view text);
[[gnu::format(printf, 1, 2)]] void ClientStatusPrintf(const char* format, ...);
/// Control texts such as "<disconnect>"; true when the front end took it. Without a client, "<close>" goes to the
/// local pager instead, and the answer is whether it went.
bool FrontEndControl(std::string_view text, bool flag = false);

}  // namespace orvak::client
