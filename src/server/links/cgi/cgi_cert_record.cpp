#include "server/links/cgi/cgi_cert_record.h"

#include <ctime>

#include "platform/files/file_faults.h"
#include "platform/secure_random.h"
#include "server/model/hosting/server_log.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak::server {
namespace {

constexpr char kLocalMark = 'L';
constexpr size_t kNumberDigits = 8;
constexpr uint32_t kFailuresBeforeLock = 10;
constexpr int64_t kLockSeconds = 600;
constexpr int64_t kFailuresCountWithin = 300;
constexpr int32_t kRenewAfterDays = -2;

struct LocalCertificate {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t hiddenIndex = 0;
};

std::optional<LocalCertificate> ParseLocalCertificate(std::string_view text) {
    if (text.size() < 1 + 3 * kNumberDigits || text.front() != kLocalMark) return std::nullopt;
    uint32_t numbers[3];
    for (size_t at = 0; at < 3; ++at) {
        const ParsedNumber<uint32_t> number = ParseHexDigits(text.substr(1 + at * kNumberDigits), kNumberDigits);
        if (number.length != kNumberDigits) return std::nullopt;
        numbers[at] = number.value;
    }
    return LocalCertificate{numbers[0], numbers[1], numbers[2]};
}

/// Both numbers anew, never both 0.
bool DrawNumbers(CgiCertRecord& record) {
    while (!record.HasCertificate()) {
        const std::optional<uint32_t> first = platform::SecureRandom32();
        const std::optional<uint32_t> second = platform::SecureRandom32();
        if (!first || !second) return false;
        record.first = *first;
        record.second = *second;
    }
    return true;
}

/// A record in use keeps its last use to within a few days, so that it is written rarely.
bool RefreshLastUse(CgiCertRecord& record) {
    const uint32_t now = CertFiles().clock();
    if (record.lastUse.DaysUntil(now) >= kRenewAfterDays) return true;
    record.lastUse.seconds = now;
    return record.Save();
}

/// The record that the certificate names, when there is one.
std::optional<LocalCertificate> ReadNamedRecord(std::string_view certificate, CgiCertRecord& record) {
    const std::optional<LocalCertificate> parsed = ParseLocalCertificate(certificate);
    if (!parsed || (parsed->first == 0 && parsed->second == 0)) return std::nullopt;
    const uint32_t index = parsed->hiddenIndex ^ parsed->first ^ parsed->second;
    if (index > INT32_MAX || !record.ReadRecord(static_cast<int32_t>(index))) return std::nullopt;
    return parsed;
}

void CountFailure(CgiCertRecord& record) {
    const uint32_t now = CertFiles().clock();
    if (-record.lastFailure.SecondsUntil(now) > kFailuresCountWithin) record.failuresInARow = 0;
    for (uint32_t* count : {&record.failuresInARow, &record.failures}) {
        if (++*count == 0) *count = UINT32_MAX;
    }
    record.lastFailure.seconds = now;
    static_cast<void>(record.Save());
    if (record.failuresInARow > kFailuresBeforeLock) {
        ServerLogPrintf("Temporarily disabling login access to '%s'\n", std::string(record.text.GetText()).c_str());
    }
}

/// Whether the certificate holds for the record that it names, which is left read.
bool VerifyNamedRecord(std::string_view certificate, CgiCertRecord& record) {
    const std::optional<LocalCertificate> parsed = ReadNamedRecord(certificate, record);
    if (!parsed) return false;
    if (parsed->first != record.first || parsed->second != record.second) {
        CountFailure(record);
        return false;
    }
    if (record.failuresInARow > kFailuresBeforeLock) {
        if (-record.lastFailure.SecondsUntil(CertFiles().clock()) <= kLockSeconds) return false;
        ServerLogPrintf("Logins to '%s' resuming\n", std::string(record.text.GetText()).c_str());
        record.failuresInARow = 0;
        if (!record.Save()) return false;
    }
    return RefreshLastUse(record);
}

}  // namespace

uint32_t CgiCertFiles::WallClock() {
    return static_cast<uint32_t>(std::time(nullptr));
}

CgiCertFiles& CertFiles() {
    static CgiCertFiles files;
    return files;
}

bool CgiCertFiles::Open() {
    if (openCount > 0) return ++openCount, true;
    const std::string recordPath = GetUserConfigFile("cgicert.db");
    // On a first visit the user's folder may not be there yet.
    if (!CreatePathTo(recordPath) || !records.Open(recordPath) || !texts.Open(GetUserConfigFile("cgicert.str"))) {
        records.Close();
        texts.Close();
        return false;
    }
    openCount = 1;
    return true;
}

void CgiCertFiles::Close() {
    if (openCount == 0 || --openCount > 0) return;
    records.Close();
    texts.Close();
}

void CgiCertRecord::Clear() {
    first = second = 0;
    text.SetOffset(StringTableFile::kNoText);
    lastUse = lastFailure = {};
    failuresInARow = failures = 0;
    flags = 0;
}

bool CgiCertRecord::ReadFields(std::FILE* from) {
    uint8_t bytes[kSize];
    if (platform::ReadFromStream(from, bytes, kSize) != kSize) return false;
    const auto word = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    first = word(0);
    second = word(4);
    text.SetOffset(static_cast<int32_t>(word(8)));
    lastUse.seconds = word(12);
    lastFailure.seconds = word(16);
    failuresInARow = word(20);
    failures = word(24);
    flags = bytes[28];
    return true;
}

bool CgiCertRecord::WriteFields(std::FILE* to) {
    uint8_t bytes[kSize];
    const auto put = [&](size_t at, uint32_t value) {
        for (size_t shift = 0; shift < 4; ++shift) bytes[at + shift] = static_cast<uint8_t>(value >> (8 * shift));
    };
    put(0, first);
    put(4, second);
    put(8, static_cast<uint32_t>(text.Offset()));
    put(12, lastUse.seconds);
    put(16, lastFailure.seconds);
    put(20, failuresInARow);
    put(24, failures);
    bytes[28] = flags;
    return platform::WriteToStream(to, bytes, kSize) == kSize;
}

std::string FormatLocalCertificate(const CgiCertRecord& record) {
    const auto index = static_cast<uint32_t>(record.Index());
    return StrFormat("L%.8x%.8x%.8x", record.first, record.second, index ^ record.first ^ record.second);
}

std::optional<std::string> StoreLocalCert(std::string_view text) {
    const int32_t offset = CertFiles().texts.Store(text);
    if (offset == StringTableFile::kNoText) return std::nullopt;
    CgiCertRecord record;
    bool found = record.ReadRecord(0);
    while (found && record.text.Offset() != offset) found = record.ReadNext();
    if (!found) {
        record.Clear();
        record.SetIndex(-1);
        record.text.SetOffset(offset);
    }
    if (!record.HasCertificate()) {
        if (!DrawNumbers(record)) return std::nullopt;
        record.lastUse.seconds = CertFiles().clock();
        if (!record.Save()) return std::nullopt;
    } else if (!RefreshLastUse(record)) {
        return std::nullopt;
    }
    return FormatLocalCertificate(record);
}

std::optional<std::string> VerifyLocalCert(std::string_view certificate) {
    CgiCertRecord record;
    if (!VerifyNamedRecord(certificate, record)) return std::nullopt;
    return std::string(record.text.GetText());
}

void RevokeLocalCert(std::string_view certificate) {
    CgiCertRecord record;
    if (!VerifyNamedRecord(certificate, record)) return;
    record.first = record.second = 0;
    static_cast<void>(record.Save());
}

}  // namespace orvak::server
