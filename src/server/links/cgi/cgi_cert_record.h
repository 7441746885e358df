#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/sql/record_file.h"
#include "utils/sql/string_table_file.h"

// The local certificates of a CGI world: one record per user in "cgicert.db", its identity as a text in "cgicert.str".
// A certificate names its record's index hidden under the record's two random numbers, and holds only while both
// numbers match. World thread only.

namespace orvak::server {

/// Both files, open for as long as some check needs them.
struct CgiCertFiles {
    [[nodiscard]] bool Open();
    void Close();
    static uint32_t WallClock();

    DBFile records;
    StringTableFile texts;
    int openCount = 0;
    /// Seconds since 1970 for the certificates; the wall clock unless a test sets another.
    uint32_t (*clock)() = WallClock;
};

CgiCertFiles& CertFiles();

/// A record's text, kept in the certificates' own table.
class CgiCertStr final : public StringTableEntry {
public:
    CgiCertStr() : StringTableEntry(CertFiles().texts) {}
};

class CgiCertRecord final : public DBRecord {
public:
    static constexpr uint32_t kSize = 29;

    void Clear() override;
    bool ReadFields(std::FILE* from) override;
    bool WriteFields(std::FILE* to) override;
    uint32_t RecordSize() const override { return kSize; }
    DBFile& File() override { return CertFiles().records; }

    bool HasCertificate() const { return first != 0 || second != 0; }

    uint32_t first = 0;
    uint32_t second = 0;
    CgiCertStr text;
    RecordTime lastUse;
    RecordTime lastFailure;
    uint32_t failuresInARow = 0;
    uint32_t failures = 0;
    uint8_t flags = 0;
};

/// "L" and three numbers of eight hexadecimal digits.
std::string FormatLocalCertificate(const CgiCertRecord& record);

/// The certificate of the user that `text` describes, made or renewed. Nothing when the files fail.
std::optional<std::string> StoreLocalCert(std::string_view text);

/// The record's text when the certificate holds. Counts a failure against the record it names, and locks that record
/// for ten minutes after eleven failures in quick succession.
std::optional<std::string> VerifyLocalCert(std::string_view certificate);

/// Makes the certificate useless, when it holds as `VerifyLocalCert` finds, so that a wrong one counts as a failure.
void RevokeLocalCert(std::string_view certificate);

}  // namespace orvak::server
