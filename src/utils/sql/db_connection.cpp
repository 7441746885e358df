/*
 * Opens a connection through a driver picked by name from the identifier, and keeps driver, handle
 * and last error together. The handle is what says whether the connection is open: quoting needs
 * it, and a failed attempt leaves it null. The driver stays after a failed login, so that
 * ErrorText can still pass it on.
 */
#include "utils/sql/db_connection.h"

#include <algorithm>
#include <cstring>

#include "utils/sql/db_error_text.h"
#include "utils/sql/identifier_fields.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kScheme = "dbi";
constexpr std::string_view kNullLiteral = "NULL";
/// The longest report of a bad identifier.
constexpr size_t kMostIdentifierText = 499;

}  // namespace

// Each Detach has to take its query off the list, or the loop would not end.
DbConnection::~DbConnection() {
    while (!queries.empty()) queries.back()->Detach();
    Disconnect();
}

bool DbConnection::Connect(std::optional<std::string_view> identifier, std::string_view user, std::string_view password,
                           CursorMode mode, std::string_view service, const DbReach& reach) {
    error = {};
    // The old handle must be closed by the driver that opened it, so this comes before a new
    // driver is chosen.
    Disconnect();
    if (!identifier) {
        error.plain = static_cast<int32_t>(DbPlainError::kInvalid);
        return false;
    }
    std::optional<std::string_view> rest = identifier;
    // From "dbi:mysql:shop:dbhost:3306" this takes "dbi" and the next line "mysql"; the driver
    // gets "shop:dbhost:3306".
    const std::optional<std::string_view> scheme = TakeIdentifierField(rest);
    const std::optional<std::string_view> driverName = TakeIdentifierField(rest);
    if (scheme != kScheme) {
        error.plain = static_cast<int32_t>(DbPlainError::kInvalid);
        // The words before it take 29 characters, so at most 470 of the identifier are shown.
        error.text = StrCat("Invalid database identifier: ", *identifier).substr(0, kMostIdentifierText);
        return false;
    }
    driver = CreateDriver(driverName.value_or(""));
    if (!driver) {
        error.plain = static_cast<int32_t>(DbPlainError::kInvalid);
        return false;
    }
    // A driver that reports success but gives no handle counts as failed too.
    if (const int32_t code = driver->OpenHandle(service, mode, handle); code != 0 || !handle) {
        NoteDriverError(code);
        handle = nullptr;
        return false;
    }
    defaultMode = mode;
    int32_t code = 0;
    // Without the catch, a throwing driver would leave the handle set, and the connection would
    // pass for open.
    try {
        code = driver->Connect(handle, rest, user, password, mode, service, reach);
    } catch (...) {
        driver->CloseHandle(std::exchange(handle, nullptr));
        throw;
    }
    if (code != 0) {
        // Before the handle is closed, since the driver is given it to word the error.
        NoteDriverError(code);
        driver->CloseHandle(std::exchange(handle, nullptr));
    }
    return handle != nullptr;
}

bool DbConnection::Disconnect() {
    for (DbQuery* query : queries) query->CloseResult();
    if (driver && handle) driver->CloseHandle(handle);
    handle = nullptr;
    driver.reset();
    return true;
}

size_t DbConnection::QuotedLength(std::optional<std::string_view> text) const {
    if (!driver || !handle) return 0;
    return text ? driver->QuotedLength(handle, *text) : kNullLiteral.size() + 1;
}

bool DbConnection::Quote(std::optional<std::string_view> text, std::span<char> out, size_t& written) {
    written = 0;
    if (!driver || !handle) {
        error.plain = static_cast<int32_t>(DbPlainError::kNoConnection);
        return false;
    }
    if (out.empty()) {
        error.plain = static_cast<int32_t>(DbPlainError::kOutOfMemory);
        return false;
    }
    if (out.size() < QuotedLength(text)) {
        error.plain = static_cast<int32_t>(DbPlainError::kNoConnection);
        return false;
    }
    if (!text) {
        std::ranges::copy(kNullLiteral, out.begin());
        out[kNullLiteral.size()] = '\0';
        written = kNullLiteral.size();
        return true;
    }
    const int32_t code = driver->Quote(handle, *text, out, written);
    if (code != 0) NoteDriverError(code);
    return code == 0;
}

std::optional<std::string> DbConnection::QuoteText(std::optional<std::string_view> text) {
    // Without a connection the length is 0, and Quote fails before it looks at the empty buffer. A
    // missing text gets 5 bytes and is cut back to the 4 of NULL.
    std::string quoted(QuotedLength(text), '\0');
    size_t written = 0;
    if (!Quote(text, quoted, written)) return std::nullopt;
    quoted.resize(written);
    return quoted;
}

std::string DbConnection::ErrorText() {
    return DescribeDbError(error, driver.get(), handle);
}

void DbConnection::NoteDriverError(int32_t code) {
    error.driver = code;
    error.text = driver ? driver->ErrorText(code, handle) : std::string();
}

}  // namespace orvak
