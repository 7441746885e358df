/*
 * Writes savefiles through script procs or byte by byte, harms them, and checks what the server
 * reads back, logs and leaves on disk. FileBuilder lays out blocks that the server itself would
 * not write, such as looping or doubled nodes. SavefileTest runs a world whose procs open a file
 * by name, and its Call clears the log first, so a check on the log concerns the latest call. The
 * later tests cut off writes by locks, size limits, injected faults and killed processes, and
 * expect each entry to be old or new.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/files/lock_file.h"
#include "platform/processes/child_process.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/block_records.h"
#include "server/storage/savefiles/savefile_entries.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "server/storage/savefiles/value_records.h"
#include "support/fault_runs.h"
#include "support/project_paths.h"
#include "support/test_server.h"
#include "utils/files/locations.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// Fill stores an object that lists itself among its parts, so its record holds a reference loop.
// Dump reads each entry before exporting, so errors in the values reach the log. Receive passes
// the file through another savefile, so Dump opens it as a received file and not by its name. Put
// gives "done" or the name of the error. CountWholeEntries accepts texts that start with "whole"
// and have a length divisible by 5, as doubling "whole" gives.
constexpr char kWorld[] = R"(
/obj/item/var/worth
/obj/item/var/list/parts

/world/proc/Fill(name)
	var/savefile/F = new(name)
	var/obj/item/item = new
	item.worth = 5
	item.transform = matrix() * 2
	item.overlays += /obj/item
	item.parts = list(item, "key" = list(1, /obj/item), file("game.qxe"))
	F["first"] << "one"
	F["item"] << list(item, item.parts)
	F["last"] << "two"

/world/proc/Dump(name)
	var/savefile/F = new(name)
	for(var/entry in F.dir) . = F[entry]
	return F.ExportText()

/world/proc/Receive(name)
	var/savefile/carrier = new
	carrier["file"] << file(name)
	return Dump(carrier["file"])

/world/proc/Describe(name)
	var/savefile/F = new(name)
	var/list/L = F["value"]
	var/obj/item/item = L[1]
	return "[L.len] [item.worth] [L[2] == item] [L[3]["k"]]"

/world/proc/Put(name, value = 1)
	try
		var/savefile/F = new(name)
		F["put"] << value
		return "done"
	catch(var/exception/error)
		return error.name

/world/proc/PutLength(name)
	var/savefile/F = new(name)
	return "[length(F["put"])]"

/world/proc/CountWholeEntries(name)
	var/savefile/F = new(name)
	var/whole = 0
	for(var/i = 0 to 19)
		var/list/L = F["entry[i]"]
		var/obj/item/item = length(L) == 1 ? L[1] : null
		if(istype(item) && findtext(item.worth, "whole") == 1 && length(item.worth) % 5 == 0) whole++
	var/text = F["text"]
	if(findtext(text, "whole") == 1 && length(text) % 5 == 0) whole++
	return "[whole]"

/world/proc/WaitAndLock(name)
	var/savefile/F = new(name, -1)
	world.log << "opened [F["first"]]"
	world.log << "at once [F.Lock(0)], soon [F.Lock(1)]"
	world.log << "at last [F.Lock(-1)]"
)";

/// Lays out a file block by block.
class FileBuilder {
public:
    explicit FileBuilder(SavefileVersion version = {}) { AddBlock(version.Encode()); }
    /// A file from before the version record.
    static FileBuilder WithoutVersion() { return FileBuilder(std::nullopt); }

    // The parent is a bare node that carries nothing but its id, so a record can name a parent
    // that does not exist, comes later or is the node itself.
    FileBuilder& Node(NodeId id, NodeId parentId, std::string_view name, ByteView data = {}) {
        SavefileNode node;
        node.id = id;
        node.name = OwnedValue(InternStringValue(name));
        node.parent = std::make_shared<SavefileNode>();
        node.parent->id = parentId;
        return AddBlock(EncodeNodeRecord(node, data));
    }
    FileBuilder& Root() { return Node(kRootNodeId, kNoNodeId, ""); }
    // Puts raw record bytes into an entry named "value" below the root, the entry that Describe
    // reads.
    FileBuilder& Value(std::string_view data) { return Root().Node(1, 0, "value", AsBytes(data)); }

    std::string Bytes() const { return std::string(AsText(bytes.Bytes())); }

private:
    // Leaves the file empty, so the first node record becomes its first block.
    explicit FileBuilder(std::nullopt_t) {}

    // A block is a header of five bytes, four for the size and one that is 1 for a used block,
    // followed by the data.
    FileBuilder& AddBlock(ByteView data) {
        bytes.WriteU32(static_cast<uint32_t>(data.size()));
        bytes.WriteU8(1);
        bytes.WriteBytes(data);
        return *this;
    }

    ByteWriter bytes;
};

class SavefileTest : public testing::Test {
protected:
    SavefileTest() { server.Start(kWorld); }

    /// Calls a proc of the world with a file's name. The log then holds what that call wrote.
    std::string Call(std::string_view proc, std::string_view file = "a.sav", std::string_view value = "") {
        server.log.clear();
        const OwnedValue name(InternStringValue(file));
        // An empty value is passed as null, for which Put writes its default of 1.
        const OwnedValue second(value.empty() ? kNullValue : InternStringValue(value));
        const Value args[] = {name.Get(), second.Get()};
        const auto result =
            OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, InternPermanentString(proc), kWorldValue, args));
        return std::string(StringText(IdIfType(result.Get(), ValueTag::kString)));
    }

    // A file that does not exist reads as an empty text, which the checks on backups rely on.
    std::string Read(std::string_view name) const { return server.folder.Read(StrCat("game/", name)); }
    void Write(std::string_view name, std::string_view bytes) const {
        server.folder.Write(StrCat("game/", name), bytes);
    }
    bool Has(std::string_view name) const { return server.folder.Has(StrCat("game/", name)); }
    // Does nothing when the file does not exist, so tests can clear away backups that may not have
    // been made.
    void Remove(std::string_view name) const { std::filesystem::remove(server.folder.Path(StrCat("game/", name))); }

    // A file as the server writes it, with the log checked to be empty, for other tests to cut or
    // change.
    std::string SoundFile() {
        Call("Fill", "sound.sav");
        EXPECT_EQ(server.log, "");
        return Read("sound.sav");
    }

    test::TestServer server;
};

TEST(SavefileRecords, AWrittenRecordWithBrokenLinksIsReported) {
    // The root must have no parent and another node must not be its own; node 4 below node 2
    // breaks neither rule.
    EXPECT_EQ(DescribeBrokenLinks(kRootNodeId, kNoNodeId, "a.sav"), std::nullopt);
    EXPECT_EQ(DescribeBrokenLinks(4, 2, "a.sav"), std::nullopt);
    EXPECT_EQ(DescribeBrokenLinks(kRootNodeId, 3, "a.sav"), "Writing invalid root to savefile 'a.sav' (parent=3)\n");
    EXPECT_EQ(DescribeBrokenLinks(5, 5, "a.sav"), "Writing self-parent to savefile 'a.sav' (id=5)\n");
}

TEST_F(SavefileTest, ListRunsChangeAtTheKeyThatChanges) {
    SavefileVersion version;
    RecordWriter out(version);
    ListRunWriter runs(out);
    for (const bool isAssociated : {false, true, true}) {
        out.WriteText("k");
        runs.EndKey(isAssociated);
        if (isAssociated) out.WriteText("v");
    }
    runs.EndList();
    // The second key is written before EndKey learns that it has a value, so it still belongs to
    // the first run: 2, then "kk". The second run opens with that key's value: 2, then "vkv". The
    // length of 16 is given because the zero bytes would otherwise end the literal early.
    EXPECT_EQ(AsText(out.Bytes()), std::string_view("\x0D\2\0\0\0\1kk\2\0\0\0\0vkv", 16));
}

TEST_F(SavefileTest, ALaterWriteRaisesTheVersionOnFile) {
    // Skips the block header of five bytes and the first four of the version record. The text that
    // Read returns lives until this expression ends, so the number has to be read within it.
    const auto requiredVersion = [this] { return ByteReader(std::string_view(Read("a.sav")).substr(9)).ReadU32(); };
    Call("Put");
    EXPECT_EQ(requiredVersion(), 295u);
    Call("Put", "a.sav", std::string(70000, 'x'));
    EXPECT_EQ(requiredVersion(), 515u);
}

TEST_F(SavefileTest, AFileOfAnUnknownVersionIsLeftAlone) {
    // Either part is enough to refuse the file: a version that is too high, or a build that is too
    // high with version 0.
    for (const SavefileVersion::Release minimum : {SavefileVersion::Release{516, 0}, {0, 1000}}) {
        const std::string bytes = FileBuilder({.minimum = minimum}).Root().Bytes();
        Write("a.sav", bytes);
        EXPECT_EQ(Call("Put"), "savefile is read-only");
        EXPECT_THAT(server.log, HasSubstr("server is out of date"));
        EXPECT_EQ(Read("a.sav"), bytes);
    }
}

// A long text needs the new forms, which a file may only hold where its version record allows them and can say so.
TEST_F(SavefileTest, AFileKeepsToTheFormsThatItsVersionRecordAllows) {
    // The first two cases ask for exactly this build, or this version and build, which is still
    // allowed. The targets show where the border lies: 514.1 takes the long form and 514.0 does
    // not. Where it is not allowed, the text is cut to 65535 characters, the most that a 16-bit
    // length can hold, and nothing is logged.
    constexpr auto kVersion = static_cast<uint16_t>(kOrvakVersion);
    constexpr auto kBuild = static_cast<uint16_t>(kOrvakBuild);
    const std::string longText(70000, 'x');
    const struct {
        FileBuilder file;
        const char* kept;
    } cases[] = {
        {FileBuilder({.minimum = {0, kBuild}}), "70000"},
        {FileBuilder({.minimum = {kVersion, kBuild}, .target = {514, 1}}), "70000"},
        {FileBuilder({.target = {514, 0}}), "65535"},
        {FileBuilder::WithoutVersion(), "65535"},
    };
    for (const auto& [file, kept] : cases) {
        SCOPED_TRACE(kept);
        // Root appends to the builder, so it works on a copy and leaves the table of cases as it
        // is.
        const std::string bytes = FileBuilder(file).Root().Bytes();
        Write("a.sav", bytes);
        EXPECT_EQ(Call("Put", "a.sav", longText), "done");
        EXPECT_EQ(Call("PutLength"), kept);
        EXPECT_EQ(server.log, "");
        // The first block stays what it was: a version record, or a node record.
        EXPECT_EQ(Read("a.sav").substr(0, kBlockHeaderSize), bytes.substr(0, kBlockHeaderSize));
    }
}

TEST_F(SavefileTest, ReadsObjectsThatLiePackedInTheirRecord) {
    SavefileVersion version{.format = 200};
    RecordWriter packed(version);
    packed.WriteU32(0);
    packed.WriteCString("worth");
    packed.WriteU32(5);
    packed.WriteNumberRecord(7);
    packed.WriteU16(0);

    RecordWriter out(version);
    out.WriteCode(RecordCode::kOldList);
    out.WriteU32(3);
    out.WriteTextRecord(RecordCode::kOldObject, "/obj/item");
    // The size goes ahead of the packed bytes, so the object's variables are written to a buffer
    // of their own first.
    out.WriteU32(static_cast<uint32_t>(packed.Size()));
    out.WriteBytes(packed.Bytes());
    out.WriteCode(RecordCode::kOldBackReference);
    out.WriteU32(1);
    out.WriteCode(RecordCode::kAssociation);
    out.WriteU32(1);
    out.WriteTextRecord(RecordCode::kText, "k");
    out.WriteNumberRecord(9);

    Write("a.sav", FileBuilder(version).Value(AsText(out.Bytes())).Bytes());
    // Three entries; the object's worth of 7; the back reference giving the same object as the
    // first entry; and 9 under the key "k".
    EXPECT_EQ(Call("Describe"), "3 7 1 9");
    EXPECT_EQ(server.log, "");
}

TEST_F(SavefileTest, BadLinksAreMendedOnceAndOrphansKept) {
    const struct {
        FileBuilder file;
        const char* message;
        const char* tree;
        const char* lost;
    } cases[] = {
        {FileBuilder().Root().Node(1, 0, "a").Node(2, 9, "b").Node(3, 2, "c"), "Orphan savefile buffer b", "\na\n",
         "\nb\n\tc\n"},
        {FileBuilder().Root().Node(1, 0, "a").Node(1, 0, "b"), "Duplicate file node 1", "\na\n", "\nb\n"},
        {FileBuilder().Root().Node(1, 0, "a").Node(2, 0, "a"), "Orphan savefile buffer a", "\na\n", "\na\n"},
        {FileBuilder().Root().Node(1, 2, "a").Node(2, 1, "b"), "Circular node (1)", "\n", "\na\n\tb\n"},
        {FileBuilder().Node(0, 0, "").Root().Node(1, 0, "a"), "Duplicate file node 0", "\na\n", "End of"},
        {FileBuilder().Node(0, 0, "").Node(1, 0, "a"), "Circular node (0)", "\n", "\ta\n"},
        {FileBuilder().Node(0, 5, "").Node(1, 0, "a"), "root has invalid parent", "\na\n", ""},
        {FileBuilder().Node(3, 0, "top").Node(4, 3, "a"), "", "\na\n", ""},
        {FileBuilder().Node(3, 0, "a").Node(4, 0, "b"), "", "\na\nb\n", ""},
        {FileBuilder().Node(3, 8, "a"), "No root found", "\n", "\na\n"},
    };
    for (const auto& [file, message, tree, lost] : cases) {
        SCOPED_TRACE(StrCat(message, tree));
        // Clears the previous case's file, so the lost text checked below comes from this case.
        Remove("a_lost.txt");
        Write("a.sav", file.Bytes());
        EXPECT_EQ(Call("Dump"), tree);
        // An empty message matches any log, so cases without one are judged by their tree. In the
        // first case node 2 names parent 9, which does not exist, so b moves to the lost file
        // together with its child c, while a stays.
        EXPECT_THAT(server.log, HasSubstr(message));
        EXPECT_THAT(Read("a_lost.txt"), HasSubstr(lost));
        // The second read finds the mended file: the same tree, and nothing more to report.
        EXPECT_EQ(Call("Dump"), tree);
        EXPECT_EQ(server.log, "");
    }
}

// A file cut within a record ends as one would whose writer was killed while it appended that record: the record is
// left out, and the file is sound. A file cut within a free block is damaged, and repaired.
TEST_F(SavefileTest, AFileCutAnywhereKeepsWhatCameBeforeTheCut) {
    const std::string sound = SoundFile();
    bool hadFirst = false;
    int damaged = 0;
    for (size_t length = 1; length < sound.size(); ++length) {
        SCOPED_TRACE(length);
        Write("a.sav", sound.substr(0, length));
        const bool hasFirst = Call("Dump").find("first = \"one\"") != std::string::npos;
        // Once a cut is long enough to keep the first entry, each longer cut has to keep it too.
        // The exchange stores this round's answer for the next round.
        EXPECT_GE(hasFirst, std::exchange(hadFirst, hasFirst));
        const bool isDamaged = server.log.find("Ccorrupt") != std::string::npos;
        damaged += isDamaged;
        // The backup holds the bytes as they were before the repair, and a file that counts as
        // sound gets none.
        EXPECT_EQ(Read("a_bad_000.sav"), isDamaged ? sound.substr(0, length) : "");
        EXPECT_EQ(Call("Put"), "done");
        for (const char* backup : {"a_bad_000.sav", "a_bad_000.txt"}) Remove(backup);
    }
    EXPECT_TRUE(hadFirst);
    EXPECT_GT(damaged, 0);
    EXPECT_LT(damaged, static_cast<int>(sound.size()) / 2);
}

// What a killed append cannot leave: a first block cut short, as in a file of something else, and a last record whose
// block claims more than the record holds.
TEST_F(SavefileTest, AFileCutShortThatNoAppendLeftIsBackedUp) {
    using namespace std::string_view_literals;
    // "P" is 80, so the header claims a used block of 80 bytes, but the file is cut to 68 in all.
    // The suffix keeps the zero bytes in the text.
    std::string text("P\0\0\0\1 This text is no savefile, but its first bytes look like a used block."sv);
    text.resize(68, '.');
    std::string grown = FileBuilder().Value("data").Bytes();
    // A file without the last node is as long as the offset at which that node's header starts.
    const size_t lastHeader = FileBuilder().Root().Bytes().size();
    // Raises the lowest byte of the size, so the block claims 8 bytes more than the file has
    // although its record is complete.
    grown[lastHeader] = static_cast<char>(grown[lastHeader] + 8);
    for (const std::string& file : {text, grown}) {
        Write("a.sav", file);
        EXPECT_EQ(Call("Put"), "done");
        EXPECT_THAT(server.log, HasSubstr("Ccorrupt or invalid savefile"));
        EXPECT_EQ(Read("a_bad_000.sav"), file);
        EXPECT_THAT(Call("Dump"), HasSubstr("put = 1"));
        for (const char* backup : {"a_bad_000.sav", "a_bad_000.txt"}) Remove(backup);
    }
}

TEST_F(SavefileTest, RepairsEndWhenTenBackupsHaveBuiltUp) {
    // Adds the header of an empty block whose last byte is 7, which makes the file count as
    // damaged while its entries stay whole.
    const std::string damaged = SoundFile() + std::string("\0\0\0\0\7", kBlockHeaderSize);
    const std::string text = Call("Dump", "sound.sav");
    // The backups are numbered from 000 to 009. The file damaged after that is not repaired: it
    // refuses writes but can still be read.
    for (int repairs = 0; repairs < 10; ++repairs) {
        Write("a.sav", damaged);
        EXPECT_EQ(Call("Dump"), text);
    }
    EXPECT_EQ(Read("a_bad_009.txt"), text);
    Write("a.sav", damaged);
    EXPECT_EQ(Call("Put"), "savefile is read-only");
    EXPECT_THAT(server.log, HasSubstr("Aborted restoration"));
    EXPECT_EQ(Call("Dump"), text);
}

TEST_F(SavefileTest, AReceivedFileWithAnyByteChangedLeavesNoFileBehind) {
    const std::string sound = SoundFile();
    std::mt19937 random(1);
    for (size_t position = 0; position < sound.size(); ++position) {
        std::string changed = sound;
        // The mask runs from 1 to 255 and is never 0, so the byte really changes. The fixed seed
        // gives the same changes in each run.
        changed[position] ^= static_cast<char>(1 + random() % 255);
        Write("a.sav", changed);
        Call("Receive");
    }
    // What a changed file reads as is left open. The calls have to return, and neither a lost file
    // nor anything in the resource folder may remain.
    EXPECT_FALSE(Has("a_lost.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(GetRscFile("")));
}

TEST_F(SavefileTest, HostileRecordsEnd) {
    using namespace std::string_literals;
    const auto repeat = [](const std::string& piece, int count) {
        std::string all;
        while (count-- > 0) all += piece;
        return all;
    };
    // Each text hides the head of a list that runs to the end of the data, and a reference points at each of those.
    constexpr uint32_t kOverlaps = 20000;
    SavefileVersion version;
    RecordWriter overlapping(version);
    overlapping.WriteText("\5\xFF\xFF\xFF\xFF");
    for (uint32_t index = 0; index < kOverlaps; ++index)
        overlapping.WriteTextRecord(RecordCode::kText, "\5\xFF\xFF\xFF\xFF");
    // The list head takes 5 bytes, and each text record 8: a code, a length of two bytes and 5 of
    // text. The first hidden head thus lies at 5 + 3 = 8, and the others follow 8 bytes apart.
    // Reading each list to the end of the data would take time that grows with the square of their
    // number.
    for (uint32_t index = 0; index < kOverlaps; ++index) overlapping.WriteReferenceRecord("", 8 + 8 * index);

    const std::pair<std::string, const char*> cases[] = {
        {"\5\xFF\xFF\xFF\xFF", ""},
        {repeat("\5\1\0\0\0"s, 100000), ""},
        {repeat("\x0E", 100000), ""},
        {repeat("\x09\1", 100000), ""},
        {"\x0C\0\0\0\0\0\0"s, "Circular serial object pointer"},
        {"\x0C\0\0\xFF\0\0\0"s, "Missing data in savefile: /value"},
        {"\x0B\1\0x"s, "Missing savefile directory x (cd=/value)"},
        {"\7\0\0\0\0"s, "saved object reference cannot be resolved"},
        {"\2\xFF\xFF\xFF\x7F", "Underflow in ReadCacheItem()"},
        {"\3\5\0/nope"s, "type read from file (/nope) is not defined"},
        {std::string(AsText(overlapping.Bytes())), ""},
    };
    // Each case has to end with the entry still in the export, whatever its value became. An empty
    // message matches any log, so those cases check only that reading ends.
    for (const auto& [data, message] : cases) {
        Write("a.sav", FileBuilder().Value(data).Bytes());
        EXPECT_THAT(Call("Dump"), HasSubstr("value = "));
        EXPECT_THAT(server.log, HasSubstr(message));
    }

    FileBuilder deep;
    // Each node lies below the one before, 100000 deep, and the export gives up with a message.
    for (NodeId id = 0; id < 100000; ++id) deep.Node(id, id - 1, "d");
    Write("a.sav", deep.Bytes());
    Call("Dump");
    EXPECT_THAT(server.log, HasSubstr("cannot export savefile"));
}

TEST_F(SavefileTest, AnotherHolderLocksItOutUntilItLetsGo) {
    Call("Fill");
    platform::LockFile other(server.folder.Path("game/a.sav.lk"));
    // A shared lock still lets others open and read the file, so it is the write that fails. Under
    // the exclusive lock below, opening fails already.
    ASSERT_TRUE(other.TryLock(platform::LockMode::kShared));
    EXPECT_EQ(Call("Put"), "cannot open savefile buffer put for write");
    ASSERT_TRUE(other.TryLock(platform::LockMode::kExclusive));
    EXPECT_EQ(Call("Put"), "savefile not open");
    EXPECT_THAT(server.log, HasSubstr("a.sav': file is in use"));

    // The proc opens the file with a timeout of -1 and waits, so nothing is logged while the
    // exclusive lock stands. Going down to a shared lock lets it open and read, but its tries for
    // a lock of its own at once and soon both fail. The last try waits until Unlock.
    Call("WaitAndLock");
    EXPECT_EQ(server.log, "");
    ASSERT_TRUE(other.TryLock(platform::LockMode::kShared));
    ASSERT_TRUE(server.RunUntilLogHas("opened one\nat once 0, soon 0\n"));
    other.Unlock();
    EXPECT_TRUE(server.RunUntilLogHas("at last 1"));
}

TEST_F(SavefileTest, AnotherProcessThatHoldsItLocksItOut) {
    Call("Fill");
    const test::TempFolder holderFolder;
    // The holder reads an entry, creates the file "started" as a sign that it has done so, and
    // then sleeps with the savefile still open.
    const std::string holder = test::CompileWorld(holderFolder, StrCat(R"(
/world/New()
	var/savefile/F = new(")",
                                                                       server.folder.Path("game/a.sav"), R"(")
	if(F["first"]) new /savefile("started")
	sleep(6000)
)"));
    const auto child =
        platform::StartChild(std::vector<std::string>{test::BuiltProgramPath("tolvane"), holder, "-trusted", "-quiet"});
    ASSERT_TRUE(child);
    const bool hasStarted = test::RunLoopUntil([&] { return holderFolder.Has("game/started"); });
    // Not an ASSERT, which would leave the test here with the child still running.
    EXPECT_TRUE(hasStarted);
    if (hasStarted) {
        EXPECT_EQ(Call("Put"), "cannot open savefile buffer put for write");
    }

    kill(static_cast<pid_t>(*child), SIGKILL);
    // Waits until the process is gone, since its hold on the file ends with it. SIGKILL gives it
    // no chance to let go by itself.
    waitpid(static_cast<pid_t>(*child), nullptr, 0);
    EXPECT_EQ(Call("Put"), "done");
}

TEST_F(SavefileTest, AFullDiskFailsTheWriteAndKeepsTheOldValue) {
    Call("Put", "a.sav", "old");
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Lowers the soft limit alone; the hard limit stays, so the old value can be set again
    // afterwards.
    const rlimit small{1000, before.rlim_max};
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into a failed write that the server can report.
    const auto handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    for (const size_t length : {2000, 20000}) {
        EXPECT_EQ(Call("Put", "a.sav", std::string(length, 'x')), "bad output");
        EXPECT_THAT(server.log, HasSubstr("error writing file node"));
    }
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, handler);

    EXPECT_EQ(Call("Dump"), "\nput = \"old\"\n");
    EXPECT_EQ(server.log, "");
}

TEST_F(SavefileTest, AFailingDiskLeavesEveryEntryOldOrNewAndTheFailureIsReported) {
    Call("Fill");
    Call("Put", "a.sav", "old");
    const std::string oldBytes = Read("a.sav");
    const std::string oldText = Call("Dump");
    std::string newText;
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore =
            [&] {
                Write("a.sav", oldBytes);
                for (const char* backup : {"a_bad_000.sav", "a_bad_000.txt"}) Remove(backup);
            },
        .save = [&] { return Call("Put", "a.sav", std::string(3000, 'n')) == "done"; },
        .check =
            [&](const std::string& fault, bool saved) {
                server.log.clear();
                const std::string text = Call("Dump");
                // The run with no fault shows what a finished write looks like, and the other runs
                // are compared with it. A save that reported success must show the new text. One
                // that reported failure may show either, since the fault can come after the data
                // was written.
                if (fault.empty()) newText = text;
                EXPECT_TRUE(saved ? text == newText : text == oldText || text == newText) << fault << "\n"
                                                                                          << text.substr(0, 300);
                // No single fault may leave a file that needs repair when it is next opened.
                EXPECT_FALSE(Has("a_bad_000.sav")) << fault;
            },
    });
    EXPECT_NE(newText, oldText);
    EXPECT_GT(tally.faults, 10);
    std::printf("savefile: %d faults injected in %d runs\n", tally.faults, tally.runs);
}

/// How often the writer is killed: ORVAK_SAVEFILE_KILLS, or 25.
int KillRounds() {
    const char* rounds = std::getenv("ORVAK_SAVEFILE_KILLS");
    // A text that is no number gives 0, and then the writer is not killed at all.
    return rounds ? std::atoi(rounds) : 25;
}

TEST_F(SavefileTest, AKilledWriterLeavesEveryEntryOldOrNew) {
    constexpr int kEntries = 21;  // Twenty that hold an object, and one text that grows and shrinks.
    const test::TempFolder writerFolder;
    // The loop goes on while sound.sav gives its first entry, so it reads one file while it writes
    // the other. Its text is "whole" doubled `round * 7 % 13` times: round 5 gives 9 doublings and
    // 2560 characters. Entries 0 to 19 are filled in the first twenty rounds, and "started"
    // appears after round 20, so each entry exists before a kill.
    const std::string writer = test::CompileWorld(writerFolder, StrCat(R"(
/world/loop_checks = 0
/obj/item/var/worth
/world/New()
	var/savefile/other = new(")",
                                                                       server.folder.Path("game/sound.sav"), R"(")
	var/savefile/F = new(")",
                                                                       server.folder.Path("game/a.sav"), R"(")
	var/obj/item/item = new
	for(var/round = 0, other["first"], round++)
		item.worth = "whole"
		for(var/i = round * 7 % 13, i, i--) item.worth += item.worth
		F["entry[round % 20]"] << list(item)
		F["text"] << item.worth
		if(round == 20) new /savefile("started")
)"));
    // The file has to be there before the writer starts, whose loop ends at once if the first
    // entry is null.
    const std::string sound = SoundFile();
    std::mt19937 random(1);
    const int rounds = KillRounds();
    int lostEntries = 0;
    for (int kills = 0; kills < rounds; ++kills) {
        const auto child = platform::StartChild(
            std::vector<std::string>{test::BuiltProgramPath("tolvane"), writer, "-trusted", "-quiet"});
        ASSERT_TRUE(child);
        const bool hasStarted = test::RunLoopUntil([&] { return writerFolder.Has("game/started"); });
        // Waits up to 5 milliseconds more, so the kills land at different points of a write.
        std::this_thread::sleep_for(1us * (random() % 5000));
        kill(static_cast<pid_t>(*child), SIGKILL);
        waitpid(static_cast<pid_t>(*child), nullptr, 0);
        // Checked after the kill, so that a failure here leaves no child running.
        ASSERT_TRUE(hasStarted);
        // Takes the sign away, so the next round waits for its own child and not for this one's.
        std::filesystem::remove(writerFolder.Path("game/started"));

        const int wholeEntries = std::stoi(Call("CountWholeEntries"));
        EXPECT_EQ(wholeEntries, kEntries) << "after kill " << kills;
        // A record cut short by the kill is left out without a word, so opening the file must log
        // nothing.
        EXPECT_EQ(server.log, "") << "after kill " << kills;
        lostEntries += kEntries - wholeEntries;
        EXPECT_EQ(Call("Put"), "done");
        // The writer only read this file, so the kill must not have changed a byte of it.
        EXPECT_EQ(Read("sound.sav"), sound);
        for (const char* backup : {"a_bad_000.sav", "a_bad_000.txt"}) Remove(backup);
    }
    std::printf("savefile kills: %d, entries found neither old nor new afterwards: %d\n", rounds, lostEntries);
}

}  // namespace
}  // namespace orvak::server
