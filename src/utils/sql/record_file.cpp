#include "utils/sql/record_file.h"

#include <cerrno>
#include <chrono>
#include <source_location>
#include <vector>

#include "platform/files/file_faults.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/file_locks.h"
#include "utils/files/streams.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// The numbers that a badly sized file may be moved to.
constexpr int kFirstSpareNumber = 1;
constexpr int kLastSpareNumber = 1999;
constexpr int64_t kSecondsPerDay = 86400;
constexpr std::string_view kWriteVerb = "REPLACE";

/// The first free name for a file that is moved aside.
std::optional<std::string> SpareName(const std::string& path) {
    for (int number = kFirstSpareNumber; number <= kLastSpareNumber; ++number) {
        std::string name = StrCat(path, std::to_string(number));
        if (!FileStat(name)) return name;
    }
    return std::nullopt;
}

}  // namespace

bool DBFile::Open(std::string_view name) {
    Close();
    path = std::string(name);
    if (Reopen()) return true;
    const std::source_location place = std::source_location::current();
    InternalBugPrinter("%s:%d failed to open %s\n", SourceUnitName(place.file_name()), static_cast<int>(place.line()),
                       path.c_str());
    return false;
}

bool DBFile::Reopen() {
    stream = OpenFile(path, "r+b");
    // Only a file that is not there is made: any other failure leaves what is there alone.
    if (!stream && !FileStat(path)) stream = OpenFile(path, "w+b");
    return stream != nullptr;
}

void DBFile::Close() {
    Unlock();
    stream.reset();
    path.clear();
}

bool DBFile::Lock() {
    isLocked = stream && LockFileExclusive(stream.get(), path);
    return isLocked;
}

void DBFile::Unlock() {
    if (stream) UnlockFile(stream.get());
    isLocked = false;
}

void DBFile::CheckLength(DBRecord& record, bool repair) {
    if (!stream) return;
    const uint32_t recordSize = record.RecordSize();
    const uint32_t fileSize = FileSize(stream.get());
    if (recordSize == 0 || fileSize % recordSize == 0) return;
    InternalBugPrinter("Dbtable %s has incorrect length (filesize=%u,recsize=%u)\n", path.c_str(), fileSize,
                       recordSize);
    if (!repair) return;
    const std::optional<std::string> spare = SpareName(path);
    if (!spare) return;

    const bool wasLocked = isLocked;
    Unlock();
    stream.reset();
    if (RenameFile(path, *spare)) {
        InternalBugPrinter("Moving invalid file to '%s'\n", spare->c_str());
        stream = OpenFile(path, "w+b");
    } else {
        // Kept as it is: adding to it stays refused.
        Reopen();
    }
    if (wasLocked) static_cast<void>(Lock());
}

bool DBFile::AddRec(DBRecord& record) {
    const uint32_t recordSize = record.RecordSize();
    if (!stream || recordSize == 0 || !SeekTo(stream.get(), FileSize(stream.get()))) return false;
    const uint32_t fileSize = FileSize(stream.get());
    if (fileSize % recordSize != 0) {
        InternalBugPrinter("Failed to add new record to '%s' DBFile::AddRec(%d/%d)\n", path.c_str(),
                           static_cast<int32_t>(recordSize), static_cast<int32_t>(fileSize));
        return false;
    }
    record.SetIndex(static_cast<int32_t>(fileSize / recordSize));
    if (WriteAt(record, fileSize)) return true;
    // Part of a record would leave a length that no record fits, and the next check would set the whole file aside.
    if (!TruncateFile(stream.get(), fileSize)) {
        InternalBugPrinter("Cannot take a failed record off the end of '%s'\n", path.c_str());
    }
    return false;
}

bool DBFile::SaveRec(DBRecord& record) {
    const int64_t offset = static_cast<int64_t>(record.Index()) * record.RecordSize();
    if (!stream || record.Index() < 0 || !SeekTo(stream.get(), static_cast<uint64_t>(offset))) {
        InternalBugPrinter("fseek failed in '%s' DBFile::SaveRec(%d)\n", path.c_str(), record.Index());
        return false;
    }
    // Part of the record would mix the new fields with the old, so a failed write puts the old ones back.
    std::vector<uint8_t> old(record.RecordSize());
    const bool hasOld = ReadAt(stream.get(), static_cast<uint64_t>(offset), old);
    if (WriteAt(record, static_cast<uint64_t>(offset))) return true;
    if (hasOld && !(orvak::WriteAt(stream.get(), static_cast<uint64_t>(offset), old) && Flushed())) {
        InternalBugPrinter("Cannot restore record %d of '%s'\n", record.Index(), path.c_str());
    }
    return false;
}

bool DBFile::WriteAt(DBRecord& record, uint64_t offset) {
    const bool written =
        SeekTo(stream.get(), offset) && record.BeforeWrite() && record.WriteFields(stream.get()) && record.AfterWrite();
    // A write that the disk refused shows only when it is flushed.
    return Flushed() && written;
}

bool DBFile::Flushed() {
    const bool flushed = platform::FlushStream(stream.get()) == 0 && !std::ferror(stream.get());
    std::clearerr(stream.get());
    return flushed;
}

bool DBFile::ReadRec(DBRecord& record, int32_t index) {
    const int64_t offset = static_cast<int64_t>(index) * record.RecordSize();
    if (!stream || index < 0 || !SeekTo(stream.get(), static_cast<uint64_t>(offset))) {
        record.Clear();
        return false;
    }
    record.SetIndex(index);
    const bool read = record.ReadFields(stream.get()) && !std::feof(stream.get()) && !std::ferror(stream.get());
    std::clearerr(stream.get());
    if (read && record.AfterRead()) return true;
    record.Clear();
    return false;
}

bool DBFile::NextRec(DBRecord& record) {
    return ReadRec(record, record.Index() + 1);
}

DBRecord::~DBRecord() {
    if (holdsTableLock) UnlockTable();
}

bool DBRecord::Save() {
    if (sqlMode) return WriteSql();
    return index < 0 ? File().AddRec(*this) : File().SaveRec(*this);
}

bool DBRecord::Update() {
    return sqlMode ? WriteSql() : File().SaveRec(*this);
}

bool DBRecord::ReadRecord(int32_t at) {
    if (!sqlMode) return File().ReadRec(*this, at);
    index = at;
    query.CloseResult();
    query.ClearText();
    AttachSql(query);
    if (!MakeSelect(query) || !RunSql(query, "Sql")) return false;
    return query.NextRow() && ReadFromRow(query) && AfterRead();
}

bool DBRecord::ReadNext() {
    if (!sqlMode) return File().NextRec(*this);
    return query.NextRow() && ReadFromRow(query) && AfterRead();
}

void DBRecord::UnlockTable() {
    if (!sqlMode) {
        File().Unlock();
    } else {
        query.ClearText();
        query.AddText("UNLOCK TABLES");
        RunSql(query, "SQL");
    }
    holdsTableLock = false;
}

bool DBRecord::WriteSql() {
    if (!BeforeWrite()) return false;
    DbQuery statement;
    AttachSql(statement);
    int32_t* insertIdSlot = nullptr;
    if (!MakeWrite(kWriteVerb, insertIdSlot, statement)) {
        InternalBugPrinter("Failed to make SQL for %s %s\n", std::string(kWriteVerb).c_str(), File().Path().c_str());
        return false;
    }
    if (!RunSql(statement, "Sql")) return false;
    if (insertIdSlot && *insertIdSlot == -1) *insertIdSlot = static_cast<int32_t>(statement.InsertId() - 1);
    return AfterWrite();
}

bool DBRecord::RunSql(DbQuery& statement, const char* label) {
    if (statement.Execute(std::nullopt, nullptr, CursorMode::kDefault)) return true;
    InternalBugPrinter("%s failed: %s\nSQL = %s\n", label, statement.ErrorText().c_str(),
                       statement.Text().value_or("").c_str());
    return false;
}

uint32_t RecordTime::Now() {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(since1970).count());
}

int64_t RecordTime::SecondsUntil(uint32_t now) const {
    return static_cast<int64_t>(seconds) - static_cast<int64_t>(now);
}

int32_t RecordTime::DaysUntil(uint32_t now) const {
    const int64_t difference = SecondsUntil(now);
    const int64_t halfDay = difference < 0 ? -kSecondsPerDay / 2 : kSecondsPerDay / 2;
    return static_cast<int32_t>((difference + halfDay) / kSecondsPerDay);
}

}  // namespace orvak
