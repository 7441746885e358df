/*
 * Takes ban keys apart and brings them into the forms in which they are stored and compared. The
 * process prefix is stripped first, then "$", and the subject runs up to the first ":". Parts
 * returned as views point into the caller's text and live no longer than it does.
 */
#include "server/players/access/ban_keys.h"

#include <algorithm>
#include <utility>

#include "server/model/host_calls.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

std::string_view AfterProcessPrefix(std::string_view key) {
    if (!ConsumePrefix(key, "!")) return key;
    ConsumeUntil(key, "!");
    ConsumeWhile(key, [](char c) { return c == '!'; });
    return key;
}

bool LooksLikeAddresses(std::string_view text) {
    // The dot keeps a name made only of digits a user, and a letter anywhere rules a pattern out.
    return !text.empty() && IsAsciiDigit(text.front()) && text.find('.') != text.npos &&
           std::ranges::none_of(text, IsAsciiAlpha);
}

}  // namespace

BanKind EntryKeyKind(std::string_view key) {
    key = AfterProcessPrefix(key);
    return key.starts_with('$') || LooksLikeAddresses(key) ? BanKind::kAddress : BanKind::kUser;
}

bool HasProcessPrefix(std::string_view key) {
    return key.starts_with('!');
}

std::string ProcessPrefix() {
    return StrFormat("!%u!", HostProcessId());
}

std::string_view EntrySubject(std::string_view key) {
    key = AfterProcessPrefix(key);
    ConsumePrefix(key, "$");
    return ConsumeUntil(key, ":");
}

std::string_view EntryUserPart(std::string_view key) {
    // A pattern written without "$" still gives its text here, though EntryKeyKind calls it an
    // address.
    return AfterProcessPrefix(key).starts_with('$') ? std::string_view() : EntrySubject(key);
}

std::string StorableEntryKey(std::string_view key) {
    std::string storable(key);
    std::erase_if(storable, IsAsciiSpace);
    return storable;
}

std::string NormalizeEntryKey(std::string_view key) {
    std::string normalized = AsciiLowered(key);
    std::erase_if(normalized, [](char c) { return c == ' ' || !IsAsciiPrint(c); });
    return normalized;
}

std::string NormalizeWorldText(std::string_view hubPath) {
    std::string scope;
    bool hasSeparator = false;
    for (const char c : hubPath) {
        const bool isSeparator = c == '.' || c == '/';
        // The exchange runs only for a separator, so the first is kept and later ones are dropped:
        // "abc.def/2" gives "abc.def2".
        if (IsAsciiAlnum(c) || (isSeparator && !std::exchange(hasSeparator, true))) scope += c;
    }
    return scope;
}

}  // namespace orvak::server
