#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "utils/files/files.h"
#include "utils/sql/db_connection.h"

// Files of records that all have one size, addressed by their index, and the records that they hold. A record can
// keep its data in an SQL table instead. Failures are reported as bugs and give false. World thread only.

namespace orvak {

class DBRecord;

/// One file of records. While it is locked no other process can take it.
class DBFile {
public:
    DBFile() = default;
    ~DBFile() { Close(); }
    DBFile(const DBFile&) = delete;
    DBFile& operator=(const DBFile&) = delete;

    /// Creates the file only where there is none.
    [[nodiscard]] bool Open(std::string_view path);
    void Close();
    bool IsOpen() const { return stream != nullptr; }
    const std::string& Path() const { return path; }

    [[nodiscard]] bool Lock();
    void Unlock();
    bool IsLocked() const { return isLocked; }

    /// Reports a size that is no multiple of the record's. With `repair` the file is moved to its path with a number
    /// after it, and an empty one takes its place; one that cannot be moved stays as it is.
    void CheckLength(DBRecord& record, bool repair);

    /// At the end, where the record's index then is.
    [[nodiscard]] bool AddRec(DBRecord& record);
    /// At the record's index.
    [[nodiscard]] bool SaveRec(DBRecord& record);
    /// Clears the record when there is none at the index.
    [[nodiscard]] bool ReadRec(DBRecord& record, int32_t index);
    [[nodiscard]] bool NextRec(DBRecord& record);

private:
    bool Reopen();
    bool WriteAt(DBRecord& record, uint64_t offset);
    bool Flushed();

    UniqueFile stream;
    std::string path;
    bool isLocked = false;
};

/// The base of a kind of record. A kind says how big it is, how its fields go to a stream or a row, and which file
/// holds its records.
class DBRecord {
public:
    DBRecord() = default;
    virtual ~DBRecord();
    DBRecord(const DBRecord&) = delete;
    DBRecord& operator=(const DBRecord&) = delete;

    /// Adds a record that has no index yet, and overwrites one that has.
    [[nodiscard]] bool Save();
    [[nodiscard]] bool Update();
    [[nodiscard]] virtual bool ReadRecord(int32_t at);
    [[nodiscard]] bool ReadNext();
    void UnlockTable();

    int32_t Index() const { return index; }
    void SetIndex(int32_t at) { index = at; }
    bool HoldsTableLock() const { return holdsTableLock; }
    void SetHoldsTableLock(bool holds) { holdsTableLock = holds; }
    bool IsSqlMode() const { return sqlMode; }
    void SetSqlMode(bool sql) { sqlMode = sql; }
    DbQuery& Query() { return query; }

    // What a kind of record may do around reading and writing.
    virtual bool AfterRead() { return true; }
    virtual bool BeforeWrite() { return true; }
    virtual bool AfterWrite() { return true; }

    /// After a failed read.
    virtual void Clear() = 0;
    virtual bool ReadFields(std::FILE* from) = 0;
    virtual bool WriteFields(std::FILE* to) = 0;
    virtual uint32_t RecordSize() const = 0;

    // The same in SQL.
    virtual bool ReadFromRow(DbQuery&) { return false; }
    virtual bool MakeSelect(DbQuery&) { return false; }
    /// May name a field that is to take the id of an inserted row, while it holds -1.
    virtual bool MakeWrite(std::string_view /*verb*/, int32_t*& /*insertIdSlot*/, DbQuery&) { return false; }
    /// Non-zero when the query could be given a connection.
    virtual int AttachSql(DbQuery&) { return 0; }

    virtual DBFile& File() = 0;

private:
    bool WriteSql();
    /// `label` begins the report of a failure.
    bool RunSql(DbQuery& statement, const char* label);

    int32_t index = -1;
    bool holdsTableLock = false;
    DbQuery query;
    bool sqlMode = false;
};

/// A moment in a record: seconds since 1970, cut to 32 bits.
struct RecordTime {
    uint32_t seconds = 0;

    static uint32_t Now();
    void SetNow() { seconds = Now(); }
    /// Negative when it has passed.
    int64_t SecondsUntil(uint32_t now = Now()) const;
    /// Whole days, to the nearer one.
    int32_t DaysUntil(uint32_t now = Now()) const;
};

}  // namespace orvak
