/*
 * Checks records of a fixed size kept in a binary file, and the same records kept in a MariaDB
 * table, through one small record type. That type supplies the conversions to and from bytes,
 * result rows and statements; the code under test decides where a record lies and which index it
 * gets. The file tests work in a temporary folder and compare file sizes, fields read back and
 * reported messages. The SQL test must set SQL mode and a connection before the first save.
 */
#include "utils/sql/record_file.h"

#include <gmock/gmock.h>

#include <cstring>

#include "support/debug_recorder.h"
#include "support/mariadb_server.h"
#include "support/temp_folder.h"
#include "utils/files/streams.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

using testing::HasSubstr;

/// 29 bytes: a number and a name of 25.
class Entry : public DBRecord {
public:
    explicit Entry(DBFile& file) : file(file) {}

    static constexpr uint32_t kSize = 29;

    void Clear() override {
        number = 0;
        name.clear();
    }
    // A record cut short by the end of the file fails before either field is touched. A name that
    // fills its 25 bytes has no zero behind it, so strnlen bounds the search.
    bool ReadFields(std::FILE* from) override {
        char bytes[kSize];
        if (std::fread(bytes, 1, kSize, from) != kSize) return false;
        std::memcpy(&number, bytes, sizeof number);
        name.assign(bytes + sizeof number, strnlen(bytes + sizeof number, kSize - sizeof number));
        return true;
    }
    bool WriteFields(std::FILE* to) override {
        // Zeros fill the room behind a short name, and ReadFields stops at them. A longer name is
        // cut to 25 bytes, without a terminator.
        char bytes[kSize] = {};
        std::memcpy(bytes, &number, sizeof number);
        name.copy(bytes + sizeof number, kSize - sizeof number);
        return std::fwrite(bytes, 1, kSize, to) == kSize;
    }
    uint32_t RecordSize() const override { return kSize; }
    DBFile& File() override { return file; }

    // Rows of a table, for the same records in SQL.
    bool ReadFromRow(DbQuery& query) override {
        SetIndex(std::stoi(std::string(query.Column(0).value_or("-1"))));
        number = std::stoi(std::string(query.Column(1).value_or("0")));
        name = query.Column(2).value_or("");
        return true;
    }
    bool MakeSelect(DbQuery& query) override {
        // Rows come in rising order from the index on, so where the wanted id is missing, the
        // first row has a higher one.
        query.AddText(StrFormat("SELECT id, number, name FROM entries WHERE id >= %d ORDER BY id", Index()));
        return true;
    }
    bool MakeWrite(std::string_view verb, int32_t*& insertIdSlot, DbQuery& query) override {
        // A negative index becomes NULL, for which the AUTO_INCREMENT column picks the id. The
        // name is added apart from the rest, in quote mode, because the apostrophe of "it's 4"
        // would otherwise end the literal.
        query.AddText(StrFormat("%s INTO entries VALUES (%s, %d, ", std::string(verb).c_str(),
                                Index() < 0 ? "NULL" : std::to_string(Index()).c_str(), number));
        query.SetQuoteMode(true);
        query.AddText(name);
        query.SetQuoteMode(false);
        query.AddText(")");
        insertIdSlot = &insertedIndex;
        return true;
    }
    int AttachSql(DbQuery& query) override {
        if (sql) query.Attach(sql, CursorMode::kDefault);
        return sql != nullptr;
    }

    int32_t number = 0;
    std::string name;
    int32_t insertedIndex = -1;
    DbConnection* sql = nullptr;

private:
    DBFile& file;
};

class RecordFile : public testing::Test {
protected:
    std::string Place(size_t size) const { return folder.Write("entries.db", std::string(size, 'r')); }

    test::TempFolder folder;
    test::DebugRecorder bugs;
    DBFile file;
    // Declared after the file it refers to, so that it is built later and destroyed earlier.
    Entry entry{file};
};

TEST_F(RecordFile, AddsAtTheEndOnlyWhenTheSizeFits) {
    // 58 bytes are two whole records of 29, so the new one gets index 2 and the file grows to 87.
    ASSERT_TRUE(file.Open(Place(58)));
    entry.number = 7;
    entry.name = "seven";
    ASSERT_TRUE(entry.Save());
    EXPECT_EQ(entry.Index(), 2);
    EXPECT_EQ(folder.Read("entries.db").size(), 87u);

    // 60 bytes are two records and 2 bytes over. An appended record would not start at a multiple
    // of 29, so the save is refused and the file stays as it was.
    ASSERT_TRUE(file.Open(Place(60)));
    Entry another(file);
    EXPECT_FALSE(another.Save());
    EXPECT_EQ(another.Index(), -1);
    EXPECT_EQ(folder.Read("entries.db").size(), 60u);
    EXPECT_THAT(bugs.Take(),
                HasSubstr("Failed to add new record to '" + folder.Path("entries.db") + "' DBFile::AddRec(29/60)\n"));
}

TEST_F(RecordFile, ReadsByIndexAndInTurn) {
    ASSERT_TRUE(file.Open(folder.Path("entries.db")));
    for (int32_t number : {10, 11, 12}) {
        Entry written(file);
        written.number = number;
        written.name = "n" + std::to_string(number);
        ASSERT_TRUE(written.Save());
    }
    entry.number = 99;
    ASSERT_TRUE(entry.ReadRecord(1));
    EXPECT_EQ(entry.number, 11);
    EXPECT_EQ(entry.name, "n11");
    ASSERT_TRUE(entry.ReadNext());
    EXPECT_EQ(entry.name, "n12");
    // Stepping past the last record fails and also clears the fields.
    EXPECT_FALSE(entry.ReadNext());
    EXPECT_EQ(entry.name, "");

    entry.number = 99;
    EXPECT_FALSE(entry.ReadRecord(-1));
    EXPECT_EQ(entry.number, 0);
    ASSERT_TRUE(entry.ReadRecord(0));
    entry.name = "changed";
    ASSERT_TRUE(entry.Update());
    Entry again(file);
    ASSERT_TRUE(again.ReadRecord(0));
    EXPECT_EQ(again.name, "changed");

    // It is there after the file is opened again; nothing is created over it.
    ASSERT_TRUE(file.Open(folder.Path("entries.db")));
    EXPECT_TRUE(again.ReadRecord(2));
    EXPECT_EQ(again.number, 12);
}

TEST_F(RecordFile, MovesAFileOfTheWrongSizeAsideWhenAskedTo) {
    // With this name in use, the move further down has to go on to entries.db2.
    folder.Write("entries.db1", "taken");
    ASSERT_TRUE(file.Open(Place(60)));
    ASSERT_TRUE(file.Lock());
    file.CheckLength(entry, false);
    EXPECT_EQ(bugs.Take(),
              "BUG: Dbtable " + folder.Path("entries.db") + " has incorrect length (filesize=60,recsize=29)\n");
    EXPECT_EQ(folder.Read("entries.db").size(), 60u);

    file.CheckLength(entry, true);
    EXPECT_THAT(bugs.Take(), HasSubstr("Moving invalid file to '" + folder.Path("entries.db2") + "'\n"));
    EXPECT_EQ(folder.Read("entries.db2").size(), 60u);
    EXPECT_EQ(folder.Read("entries.db1"), "taken");
    // The lock taken before the move still counts after it, and the table starts again empty, so
    // the next record gets index 0.
    EXPECT_TRUE(file.IsLocked());
    ASSERT_TRUE(entry.Save());
    EXPECT_EQ(entry.Index(), 0);
}

TEST_F(RecordFile, IsLockedAgainstOtherHolders) {
    ASSERT_TRUE(file.Open(folder.Path("entries.db")));
    DBFile other;
    ASSERT_TRUE(other.Open(folder.Path("entries.db")));
    ASSERT_TRUE(file.Lock());
    // The lock has to hold between two objects of one process too, which locks owned by the
    // process, such as those of POSIX fcntl, would not give.
    EXPECT_FALSE(other.Lock());
    entry.UnlockTable();
    EXPECT_FALSE(file.IsLocked());
    EXPECT_TRUE(other.Lock());
}

TEST_F(RecordFile, AWriteThatTheDiskRefusesFails) {
    // This device opens like a file but fails writes for lack of space. The 29 bytes may sit in
    // the stream's buffer at first, so the failure can show as late as the flush.
    ASSERT_TRUE(file.Open("/dev/full"));
    entry.name = "lost";
    EXPECT_FALSE(entry.Save());
}

TEST_F(RecordFile, OpeningWhatCannotBeOpenedCreatesNothing) {
    EXPECT_FALSE(file.Open(folder.Path("missing/entries.db")));
    EXPECT_THAT(bugs.Take(), HasSubstr("failed to open " + folder.Path("missing/entries.db") + "\n"));
    EXPECT_FALSE(folder.Has("missing"));
}

TEST(RecordTime, CountsWholeDaysToTheNearerOne) {
    constexpr uint32_t kNow = 1'800'000'000;
    // Days are rounded on both sides of zero: 36 hours are 1.5 days and count as 2, -13 hours are
    // about -0.54 and count as -1, and 11 hours either way count as 0.
    const struct {
        int64_t offset;
        int32_t days;
    } cases[] = {{36 * 3600, 2}, {11 * 3600, 0}, {-13 * 3600, -1}, {-11 * 3600, 0}, {0, 0}};
    for (const auto& [offset, days] : cases) {
        const RecordTime time{static_cast<uint32_t>(kNow + offset)};
        EXPECT_EQ(time.DaysUntil(kNow), days) << offset;
        EXPECT_EQ(time.SecondsUntil(kNow), offset);
    }
    RecordTime now;
    now.SetNow();
    // The clock is read once by SetNow and again here, so a second may have passed.
    EXPECT_LE(std::abs(now.SecondsUntil()), 1);
}

class SqlRecords : public test::MariaDbTest {};

TEST_F(SqlRecords, KeepTheirDataInATable) {
    const RefPtr<DbConnection> connection = MakeRef<DbConnection>();
    ASSERT_TRUE(connection->Connect(server.Identifier(), test::MariaDbServer::kUser, test::MariaDbServer::kPassword,
                                    CursorMode::kDefault, ""));
    DbQuery create;
    ASSERT_TRUE(create.Execute("CREATE TABLE entries (id INT AUTO_INCREMENT PRIMARY KEY, number INT, name TEXT)",
                               connection.Get(), CursorMode::kDefault));

    test::DebugRecorder bugs;
    DBFile unused;
    Entry entry(unused);
    entry.SetSqlMode(true);
    entry.sql = connection.Get();
    for (int32_t number : {4, 5}) {
        // With -1 as index MakeWrite sends NULL, so both rounds insert a new row, whatever the
        // round before left in the object.
        entry.SetIndex(-1);
        entry.insertedIndex = -1;
        entry.number = number;
        entry.name = "it's " + std::to_string(number);
        ASSERT_TRUE(entry.Save()) << bugs.Take();
        EXPECT_EQ(entry.insertedIndex, number - 4);
    }

    Entry reader(unused);
    reader.SetSqlMode(true);
    reader.sql = connection.Get();
    ASSERT_TRUE(reader.ReadRecord(1));
    EXPECT_EQ(reader.number, 4);
    EXPECT_EQ(reader.name, "it's 4");
    ASSERT_TRUE(reader.ReadNext());
    EXPECT_EQ(reader.Index(), 2);
    EXPECT_EQ(reader.name, "it's 5");
    EXPECT_FALSE(reader.ReadNext());

    reader.SetHoldsTableLock(true);
    reader.UnlockTable();
    EXPECT_FALSE(reader.HoldsTableLock());
    EXPECT_EQ(bugs.Take(), "");

    entry.sql = nullptr;
    EXPECT_FALSE(entry.Save());
    EXPECT_THAT(bugs.Take(), HasSubstr("Sql failed: not connected\nSQL = "));
}

}  // namespace
}  // namespace orvak
