/*
 * Runs file transfers between two connected links: a sender that queues uploads or sends
 * handwritten packets, and a receiver that records how each download ended. A download goes into
 * the receiver's cache if one is set and into a plain file otherwise, so a test picks the target
 * before it sends. Nothing moves until the links are pumped, so the tests pump until outcomes or
 * packet counts reach the expected state. Failures are also checked through the recorded debug
 * text.
 */
#include <gmock/gmock.h>

#include <random>
#include <string>

#include "support/cost_meter.h"
#include "support/debug_recorder.h"
#include "support/recording_link.h"
#include "support/temp_folder.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/resources/cache.h"

namespace orvak {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint16_t kFileMessage = 158;

// The size is also the seed, so two calls with one size give the same bytes and a test need not
// keep a copy. The values stay within 0 to 63, which leaves gzip something to gain.
std::string Contents(size_t size) {
    std::mt19937 random(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() % 64);
    return bytes;
}

// The cache must be set before a request arrives, because FileRequested dereferences it.
struct Sender : RecordingLink {
    void HandleMsg(NetMsg& message) override { HandleFileMsg(message); }
    void FileRequested(NetMsgType type, uint32_t crc, uint32_t pid, uint32_t) override {
        QueueActiveUpload(NewCacheUpload(*cache, type, crc, pid, /*encipher=*/true));
    }
    void UploadDone(NetFile& file) override { outcomes.push_back(file.complete); }

    Cache* cache = nullptr;
    std::vector<bool> outcomes;
};

struct Receiver : RecordingLink {
    void HandleMsg(NetMsg& message) override {
        ++packets;
        ReceiveFilePacket(message);
    }
    void FileOffered(NetFile& file) override {
        file.cache = cache;
        // The mode w+b empties the file, so what an earlier round of the same test left cannot
        // pass for new data.
        if (!cache) file.AdoptFile(OpenFile(targetPath, "w+b"));
        PrepareDownload(file, DownloadChoice::kAccept);
    }
    void DownloadDone(NetFile& file) override { outcomes.push_back(file.complete); }

    Cache* cache = nullptr;
    std::string targetPath;
    int packets = 0;
    std::vector<bool> outcomes;
};

struct FileTransfer : testing::Test {
    FileTransfer() {
        source.Open(folder.Path("source.rsc"));
        target.Open(folder.Path("target.rsc"), CacheFlag::kEncipher);
        sender.cache = &source;
        receiver.targetPath = folder.Path("received");
    }

    // Returns the CRC of the entry. Tests add the same contents again just to learn the CRC once
    // more, so a repeated add has to give the same one.
    uint32_t Add(const std::string& contents) { return *source.AddBytes(AsBytes(contents), "a.png", RscType::kPng); }

    std::string InTarget(uint32_t crc) {
        const CacheEntry* entry = target.FindByCrc(crc);
        return entry ? std::string(AsText(target.ReadContents(*entry).value())) : "missing";
    }

    RefPtr<NetFile> PlainUpload(const std::string& contents) {
        auto file = MakeRef<NetFile>(kFileMessage, 1, 2);
        file->AdoptFile(OpenFile(folder.Write("sent", contents), "rb"));
        file->size = contents.size();
        return file;
    }

    // PlainUpload first records the gzip length as size. The exchange then moves that length to
    // transportSize and puts the inflated length in size. The CRC is taken over the inflated
    // bytes, too.
    RefPtr<NetFile> GzipUpload(const std::string& contents) {
        RefPtr<NetFile> file = PlainUpload(RunShell("gzip -1 <" + folder.Write("plain", contents)).output);
        file->crc = Crc32Update(kCrc32Start, contents);
        file->compressed = file->storeCompressed = true;
        file->transportSize = std::exchange(file->size, contents.size());
        return file;
    }

    /// Whether the next download to end was complete.
    bool AwaitDownload() {
        // Waits for both ends, since the receiver can finish while the sender still holds the
        // upload. The outcomes are cleared on return, so each call needs a new transfer; at(0)
        // throws if none was recorded.
        EXPECT_TRUE(PumpUntil([&] { return !receiver.outcomes.empty() && !sender.HasUploads(); }));
        PumpUntilIdle();
        return std::exchange(receiver.outcomes, {}).at(0);
    }

    // Members are destroyed in reverse order, so the links go before the caches they point to, and
    // the caches before the folder with their files. The receiver comes last because ConnectFrom
    // needs sender and port already constructed.
    DebugRecorder debug;
    TempFolder folder;
    Cache source;
    Cache target;
    Sender sender;
    LinkPort<Receiver> port;
    Receiver& receiver = port.ConnectFrom(sender);
};

TEST_F(FileTransfer, RequestedFilesGoFromCacheToCacheOneAfterAnother) {
    const std::string contents[] = {Contents(2 << 20), "", Contents(10)};
    for (const std::string& bytes : contents) receiver.ExpectFile(&target, kFileMessage, Add(bytes), 0);
    // The source lacks this CRC, so the request ends as false on both sides without disturbing the
    // three before it.
    receiver.ExpectFile(&target, kFileMessage, 12345, 0);
    ASSERT_TRUE(PumpUntil([&] { return receiver.outcomes.size() == 4; }));
    EXPECT_THAT(receiver.outcomes, ElementsAre(true, true, true, false));
    EXPECT_THAT(sender.outcomes, ElementsAre(true, true, true, false));
    for (const std::string& bytes : contents) EXPECT_TRUE(InTarget(Add(bytes)) == bytes);
    EXPECT_TRUE(IsEncipheredType(target.FindByCrc(Add(contents[0]))->type));
    EXPECT_EQ(debug.Take(), "BUG: Failed to find cache entry 12345 in " + source.Name() + "\n");
}

TEST_F(FileTransfer, AnOfferOfWhatTheCacheHoldsNeedsNoData) {
    receiver.cache = &target;
    const uint32_t crc = Add(Contents(100));
    // The counter runs on over both rounds: the first offer takes a header and one data packet, so
    // 2, and the second only a header, so 3, because the target holds that CRC by then.
    for (const int packetsSoFar : {2, 3}) {
        sender.QueueFile(Sender::NewCacheUpload(source, kFileMessage, crc, 0, /*encipher=*/false));
        EXPECT_TRUE(AwaitDownload());
        EXPECT_EQ(receiver.packets, packetsSoFar);
    }
    EXPECT_THAT(sender.outcomes, ElementsAre(true, true));
}

TEST_F(FileTransfer, PlainFilesTakeAsManyPacketsAsTheyNeed) {
    // The header is a packet of its own: an empty file takes 1, exactly kFilePacketSize bytes take
    // 1 + 1 = 2, and one more byte spills into a third. The first element fixes the pair type for
    // the braced ones.
    for (const auto& [size, packets] : {std::pair(0u, 1), {kFilePacketSize, 2}, {kFilePacketSize + 1, 3}}) {
        sender.QueueFile(PlainUpload(Contents(size)));
        EXPECT_TRUE(AwaitDownload());
        EXPECT_EQ(std::exchange(receiver.packets, 0), packets);
        EXPECT_TRUE(folder.Read("received") == Contents(size));
    }
}

TEST_F(FileTransfer, CompressedDataIsInflatedButNeverPastItsDeclaredSize) {
    const std::string contents = Contents(1'000'000);
    const uint32_t crc = Crc32Update(kCrc32Start, contents);
    receiver.cache = &target;
    sender.QueueFile(GzipUpload(contents));
    EXPECT_TRUE(AwaitDownload());
    EXPECT_TRUE(InTarget(crc) == contents);

    receiver.cache = nullptr;
    // One declared size is too small, the other one byte too large. Inflating has to stop at 1000
    // bytes in the first case and runs out at 1,000,000 of 1,000,001 in the second.
    for (const uint32_t declared : {1000, 1'000'001}) {
        const RefPtr<NetFile> lying = GzipUpload(contents);
        lying->size = declared;
        sender.QueueFile(lying);
        EXPECT_FALSE(AwaitDownload());
        EXPECT_LE(folder.Read("received").size(), declared);
        EXPECT_THAT(debug.Take(), HasSubstr("Failed to write download data\n"));
    }
}

TEST_F(FileTransfer, PacketsThatLieEndTheDownload) {
    // Numbers count from 0 for the header, and the total of 2 includes it, so packet 1 is the only
    // data packet.
    const auto packet = [](uint32_t number) {
        NetMsg message = NetFile(kFileMessage, 1, 2).NewMessage();
        message.PutLong(number);
        message.PutLong(2);
        return message;
    };
    NetMsg header = packet(0);
    header.PutByte(true);
    header.PutLong(4);
    header.PutByte(0);
    header.PutString("name");
    header.PutString("");

    // The header declares 4 bytes. The cases send 7 bytes, an offset far beyond the end, only 2
    // bytes in the last packet, and packet 2 where 1 is next. In the last report, 1/2 is the
    // awaited number and the total, followed by the number that came.
    const std::tuple<uint32_t, uint32_t, std::string, std::string> cases[] = {
        {1, 0, "toolong", "Failed to write download data"},
        {1, 0xFFFFFFF0, "data", "Failed to write download data"},
        {1, 0, "ab", "Missing download data: 2/4"},
        {2, 0, "data", "Download list: crc=1, 1/2, 2\n"},
    };
    for (const auto& [number, offset, data, report] : cases) {
        NetMsg lie = packet(number);
        lie.PutLong(offset);
        lie.PutBytes(AsBytes(data));
        // The header goes out again each round because the lie before it ended that download.
        sender.SendMsg(header);
        sender.SendMsg(lie);
        EXPECT_FALSE(AwaitDownload());
        EXPECT_LT(folder.Read("received").size(), 4u);
        EXPECT_THAT(debug.Take(), HasSubstr(report));
    }
}

TEST_F(FileTransfer, OffersThatWaitTheirTurnHoldNoRoomInTheCache) {
    receiver.cache = &target;
    constexpr uint32_t kOffers = 40, kSize = 1 << 20;
    // Distinct CRCs make 40 separate offers of 1 MiB, so reserving room for each on arrival would
    // take 40 MiB.
    for (uint32_t crc = 1; crc <= kOffers; ++crc) {
        // The header of a file whose data never comes.
        NetMsg header = NetFile(kFileMessage, crc, 2).NewMessage();
        header.PutLong(0);
        header.PutLong(2);
        header.PutByte(true);
        header.PutLong(kSize);
        header.PutByte(0);
        header.PutString("big.png");
        header.PutString("");
        sender.SendMsg(header);
    }
    ASSERT_TRUE(PumpUntil([&] { return receiver.Downloads().size() == kOffers; }));
    PumpUntilIdle();
    // Only the file whose data is asked for has its room.
    EXPECT_LT(FileSize(target.Name()), 2 * kSize);
    receiver.Abort();
    EXPECT_THAT(receiver.outcomes, testing::Each(false));
    EXPECT_LT(FileSize(target.Name()), kSize);
}

/// The first packet of a file of that CRC whose data never comes.
NetMsg EndlessHeader(uint32_t crc, bool hasData = true) {
    NetMsg header = NetFile(kFileMessage, crc, 2).NewMessage();
    header.PutLong(0);
    header.PutLong(2);
    header.PutByte(hasData);
    header.PutLong(1000);
    header.PutByte(0);
    header.PutString("endless.txt");
    header.PutString("");
    return header;
}

// Counts matches that do not overlap: aa occurs twice in aaaa. The part must not be empty, or the
// search would never advance.
size_t CountOf(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_F(FileTransfer, APeerLeavesNoMoreThanTheBoundOfOffersWaitingAndHearsOfTheRest) {
    receiver.cache = &target;
    constexpr uint32_t kBeyond = 300;
    for (uint32_t crc = 1; crc <= kMostWaitingOffers + kBeyond; ++crc) sender.SendMsg(EndlessHeader(crc));
    ASSERT_TRUE(PumpUntil([&] { return receiver.outcomes.size() == kBeyond; }));
    EXPECT_EQ(receiver.Downloads().size(), kMostWaitingOffers);
    EXPECT_EQ(receiver.WaitingOffers(), kMostWaitingOffers);
    EXPECT_THAT(receiver.outcomes, testing::Each(false));
    // One line for the run of refusals, which names the first.
    const std::string report = "Refused the offered file endless.txt and the offers after it: 1024 offered files wait";
    EXPECT_EQ(CountOf(debug.Take(), report), 1u);

    // Once one is done, an offer is taken again, and the next refusal is told again.
    receiver.CancelDownload();
    EXPECT_EQ(receiver.WaitingOffers(), kMostWaitingOffers - 1);
    // Cleared so that the counts below cover just the new offers. With one place free, 5000 takes
    // it and 5001 is refused, giving a single outcome.
    receiver.outcomes.clear();
    for (const uint32_t crc : {5000, 5001}) sender.SendMsg(EndlessHeader(crc));
    ASSERT_TRUE(PumpUntil([&] { return receiver.outcomes.size() == 1; }));
    EXPECT_NE(receiver.FindDownload(kFileMessage, 5000, 2), nullptr);
    EXPECT_EQ(receiver.FindDownload(kFileMessage, 5001, 2), nullptr);
    EXPECT_EQ(CountOf(debug.Take(), report), 1u);

    // A packet out of turn lists no more than the head of the waiting files.
    NetMsg late = NetFile(kFileMessage, 5000, 2).NewMessage();
    late.PutLong(5);
    late.PutLong(2);
    sender.SendMsg(late);
    ASSERT_TRUE(PumpUntil([&] { return receiver.outcomes.size() == 2; }));
    const std::string listed = debug.Take();
    EXPECT_EQ(CountOf(listed, "Download list: crc="), 8u);
    EXPECT_THAT(listed, HasSubstr("Download list: 1016 more\n"));

    receiver.Abort();
    EXPECT_EQ(receiver.WaitingOffers(), 0u);
}

/// A link whose owner lets every offer go unanswered, as links that take no files do.
struct OfferIgnorer : RecordingLink {
    void HandleMsg(NetMsg& message) override {
        ++packets;
        ReceiveFilePacket(message);
    }
    int packets = 0;
};

TEST_F(FileTransfer, OffersThatTheOwnerLetsGoAreNotCountedAsWaiting) {
    // Hides the fixture's port; sender is connected to this one, so the offers reach ignoring and
    // not receiver.
    LinkPort<OfferIgnorer> port;
    OfferIgnorer& ignoring = port.ConnectFrom(sender);
    constexpr uint32_t kOffers = kMostWaitingOffers + 10;
    for (uint32_t crc = 1; crc <= kOffers; ++crc) sender.SendMsg(EndlessHeader(crc));
    ASSERT_TRUE(PumpUntil([&] { return ignoring.packets == static_cast<int>(kOffers); }));
    EXPECT_EQ(ignoring.WaitingOffers(), 0u);
    EXPECT_THAT(debug.Take(), testing::Not(HasSubstr("Refused the offered file")));
}

TEST_F(FileTransfer, APacketCostsTheSameHoweverManyFilesAreExpected) {
    // The files that a link expects are its owner's to bound: a packet finds its own among them all at once.
    constexpr uint32_t kExpected = 100'000;
    // Expecting the files stays outside the measured part. The packets then come from the last CRC
    // down, so a search from the front would take about 100,000 * 100,001 / 2, or 5 billion,
    // steps.
    for (uint32_t crc = 1; crc <= kExpected; ++crc) receiver.ExpectFile(nullptr, kFileMessage, crc, 2);
    const Cost cost = MeasureCost([&] {
        // Each says that it has no data, and so ends its transfer, from the last expected to the first.
        for (uint32_t crc = kExpected; crc > 0; --crc) receiver.ReceiveFilePacket(EndlessHeader(crc, false));
    });
    EXPECT_EQ(receiver.outcomes.size(), kExpected);
    EXPECT_TRUE(receiver.Downloads().empty());
    EXPECT_LT(cost.time, TimeBudget(std::chrono::milliseconds(1000)));
}

TEST_F(FileTransfer, ALostLinkLeavesNoPartOfAFileInTheCache) {
    // The file needs a header and three data packets, and the wait below ends once at least one
    // has come.
    const uint32_t crc = Add(Contents(3 * kFilePacketSize));
    receiver.cache = &target;
    sender.QueueFile(Sender::NewCacheUpload(source, kFileMessage, crc, 0, /*encipher=*/false));
    ASSERT_TRUE(PumpUntil([&] { return receiver.packets > 0; }));
    receiver.Abort();
    EXPECT_THAT(receiver.outcomes, ElementsAre(false));
    EXPECT_EQ(InTarget(crc), "missing");
}

}  // namespace
}  // namespace orvak
