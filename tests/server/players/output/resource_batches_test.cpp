#include "server/players/output/resource_batches.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/files/file_faults.h"
#include "server/players/hosted_world.h"
#include "support/stand_in_player.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/streams.h"
#include "utils/resources/cache.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using ResourceBatchTest = HostedWorld;

std::vector<uint8_t> ReadStream(std::FILE* stream) {
    std::vector<uint8_t> bytes;
    std::rewind(stream);
    for (int c; (c = std::getc(stream)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::rewind(stream);
    return bytes;
}

std::vector<uint8_t> Gunzip(std::vector<uint8_t> compressed) {
    z_stream zlib{};
    EXPECT_EQ(inflateInit2(&zlib, 16 + MAX_WBITS), Z_OK);
    std::vector<uint8_t> plain(1 << 20);
    zlib.next_in = compressed.data();
    zlib.avail_in = static_cast<uInt>(compressed.size());
    zlib.next_out = plain.data();
    zlib.avail_out = static_cast<uInt>(plain.size());
    EXPECT_EQ(inflate(&zlib, Z_FINISH), Z_STREAM_END);
    plain.resize(zlib.total_out);
    inflateEnd(&zlib);
    return plain;
}

std::vector<uint8_t> ContentAt(const std::string& path) {
    UniqueFile stream = OpenFile(path, "rb");
    EXPECT_TRUE(stream);
    return stream ? Gunzip(ReadStream(stream.get())) : std::vector<uint8_t>();
}

uintmax_t SizeAt(const std::string& path) {
    std::error_code error;
    return std::filesystem::file_size(path, error);
}

ino_t InodeOf(std::FILE* stream) {
    struct stat status {};
    fstat(fileno(stream), &status);
    return status.st_ino;
}

/// The records of a batch's content: each the bytes that follow the length and the byte 1.
std::vector<std::vector<uint8_t>> RecordsOf(ByteView content) {
    std::vector<std::vector<uint8_t>> records;
    ByteReader reader(content);
    while (!reader.AtEnd()) {
        const uint32_t length = reader.ReadU32();
        EXPECT_EQ(reader.ReadU8(), 1);
        const ByteView record = reader.ReadBytes(length);
        if (!reader.Ok()) {
            ADD_FAILURE() << "a record runs past the end";
            break;
        }
        records.emplace_back(record.begin(), record.end());
    }
    return records;
}

/// An entry's header and data as its cache holds them.
std::vector<uint8_t> StoredBytes(Cache& cache, const CacheEntry& entry) {
    std::vector<uint8_t> bytes(entry.Length());
    EXPECT_TRUE(ReadAt(cache.Stream(), entry.blockPosition, bytes));
    return bytes;
}

/// The record that a batch holds of an entry that the cache stores plain: for music, sounds and pictures the header of
/// an enciphered entry and the data put through the cipher, for the rest the stored bytes.
std::vector<uint8_t> ExpectedRecord(Cache& cache, const CacheEntry& entry) {
    std::vector<uint8_t> expected = StoredBytes(cache, entry);
    const RscType type = entry.type;
    using enum RscType;
    if (type == kMusic || type == kSound || type == kIcon || type == kBmp || type == kPng || type == kJpeg ||
        type == kGif) {
        expected[0] = ToUnderlying(type) | kRscEncipheredBit;
        std::ranges::copy(EncodeExportCrc(entry.crc), expected.begin() + 1);
        StreamCipher(entry.crc).Decrypt(std::span(expected).subspan(entry.HeaderSize()));
    }
    return expected;
}

/// Five resources, one of each way that a batch treats them, with data that a cipher cannot leave as it was.
class BatchedWorld : public ResourceBatchTest {
protected:
    void StartWorld() {
        std::string source = "var/global/list/files = list(";
        for (const std::string& name : names) {
            std::string data;
            for (size_t index = 0; index < 3000; ++index)
                data += static_cast<char>('a' + (index * 7 + contents.size()) % 26);
            contents[name] = data;
            host.folder.Write(StrCat("game/", name), data);
            source += StrCat(name == names.front() ? "'" : ", '", name, "'");
        }
        host.Start(source + ")\n");
        for (const std::string& name : names) {
            ids.push_back(server::world.resources->FindIdByName(name));
            ASSERT_NE(ids.back(), kNoId) << name;
        }
    }

    const CacheEntry& EntryOf(size_t index) const { return *server::world.resources->GetEntry(ids[index]); }

    std::vector<uint8_t> WriteBatchOfAll() const {
        server::ResourceBatch batch;
        for (const ResourceId id : ids) batch.AddResource(id);
        EXPECT_TRUE(batch.Write());
        return ContentAt(batch.Path());
    }

    const std::vector<std::string> names = {"note.txt", "ding.wav", "tiles.png", "pack.zip", "font.ttf"};
    std::map<std::string, std::string> contents;
    std::vector<ResourceId> ids;
};

// The sound and the picture go as the client stores them, with the header of an enciphered entry and the data put
// through the cipher; the others go byte for byte, header included. The client's cache takes them all whole.
TEST_F(BatchedWorld, PicturesAndSoundsGoEncipheredAndTheRestAsStored) {
    StartWorld();
    Cache& main = server::world.resources->MainCache();
    const std::vector<uint8_t> content = WriteBatchOfAll();
    const std::vector<std::vector<uint8_t>> records = RecordsOf(content);
    ASSERT_EQ(records.size(), names.size());
    uint32_t crc = kCrc32Start;
    size_t size = 0;
    for (size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names[index]);
        const CacheEntry& entry = EntryOf(index);
        const bool enciphered = entry.type == RscType::kSound || entry.type == RscType::kPng;
        const std::vector<uint8_t> expected = ExpectedRecord(main, entry);
        const auto record = std::ranges::find_if(records, [&](const std::vector<uint8_t>& bytes) {
            return AsText(bytes).substr(17, names[index].size()) == names[index];
        });
        ASSERT_NE(record, records.end());
        EXPECT_EQ(*record, expected);
        EXPECT_EQ(AsText(*record).substr(entry.HeaderSize()) == contents[names[index]], !enciphered);
    }
    for (const std::vector<uint8_t>& record : records) {
        crc = Crc32Update(crc, record);
        size += 5 + record.size();
    }

    server::ResourceBatch batch;
    for (const ResourceId id : ids) batch.AddResource(id);
    ASSERT_TRUE(batch.Write());
    EXPECT_EQ(batch.ContentCrc(), crc);
    EXPECT_EQ(batch.ContentSize(), size);

    // As the client merges a batch that it has received into its own cache.
    UniqueFile received = OpenTempFile();
    ASSERT_TRUE(WriteBytes(received.get(), content) && std::fflush(received.get()) == 0);
    std::rewind(received.get());
    Cache source;
    source.OpenStream(received.get(), {CacheFlag::kCallersStream, CacheFlag::kEncipher});
    Cache client;
    client.Open(host.folder.Path("client.rsc"), CacheFlag::kEncipher);
    ASSERT_TRUE(client.CopyFrom(source, true, Cache::CopyMode::kSkipKnownCrc));
    for (size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names[index]);
        CacheEntry* kept = client.FindByCrc(EntryOf(index).crc);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(PlainRscType(kept->type), EntryOf(index).type);
        EXPECT_TRUE(client.VerifyEntry(*kept));
        const std::optional<std::vector<uint8_t>> data = client.ReadContents(*kept);
        ASSERT_TRUE(data);
        EXPECT_EQ(AsText(*data), contents[names[index]]);
    }
}

// A header longer than the pieces in which a record is copied is rewritten at its start only, and the cipher starts
// where the data does, in a later piece.
TEST_F(BatchedWorld, AHeaderLongerThanAPieceOfTheCopy) {
    StartWorld();
    const std::string name = std::string(1100, 'n') + ".wav";
    const ResourceId id = server::world.resources->AddBytes(name, AsBytes(contents[names[1]] + "!"));
    ASSERT_NE(id, kNoRscId);
    const InCache<CacheEntry> entry = server::world.resources->GetEntryAndCache(id);
    ASSERT_TRUE(entry);
    ASSERT_GT(entry->HeaderSize(), 1024u);
    server::ResourceBatch batch;
    batch.AddResource(id);
    ASSERT_TRUE(batch.Write());
    const std::vector<std::vector<uint8_t>> records = RecordsOf(ContentAt(batch.Path()));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], ExpectedRecord(*entry.cache, *entry.item));
}

// A world's cache that holds pictures and sounds enciphered already gives the same batch: they are not enciphered
// twice.
TEST_F(BatchedWorld, ACacheThatEnciphersGivesTheSameBatch) {
    StartWorld();
    // Of a stored entry's header, only its two times may differ between the two caches.
    const auto withoutTimes = [](std::vector<std::vector<uint8_t>> records) {
        for (std::vector<uint8_t>& record : records) std::fill_n(record.begin() + 5, 8, 0);
        return records;
    };
    const std::vector<std::vector<uint8_t>> fromPlain = withoutTimes(RecordsOf(WriteBatchOfAll()));

    Cache& main = server::world.resources->MainCache();
    const std::string path = main.Name();
    {
        Cache enciphered;
        enciphered.Open(path + ".new", CacheFlag::kEncipher);
        ASSERT_TRUE(enciphered.CopyFrom(main, true, Cache::CopyMode::kAll));
    }
    main.Close();
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    main.Open(path, CacheFlag::kEncipher);
    ASSERT_TRUE(IsEncipheredType(EntryOf(1).type));
    ASSERT_TRUE(main.IsEnciphered(EntryOf(1)));

    EXPECT_EQ(withoutTimes(RecordsOf(WriteBatchOfAll())), fromPlain);
}

TEST_F(BatchedWorld, ABatchKeepsItsFileWhenResetAndDeletesItWhenClosed) {
    StartWorld();
    server::ResourceBatch batch;
    batch.AddResource(ids[0]);
    batch.AddResource(ids[0]);
    EXPECT_EQ(batch.Resources().size(), 1u);
    ASSERT_TRUE(batch.Write());
    const std::string path = batch.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(RecordsOf(ContentAt(path)).size(), 1u);

    batch.Reset();
    EXPECT_EQ(batch.Path(), path);
    EXPECT_TRUE(batch.Resources().empty());
    EXPECT_FALSE(batch.IsWritten());
    EXPECT_EQ(std::tuple(batch.ContentCrc(), batch.ContentSize(), batch.FileSize()), std::tuple(kCrc32Start, 0u, 0u));
    EXPECT_TRUE(IsFile(path) && SizeAt(path) == 0);

    batch.AddResource(ids[3]);
    ASSERT_TRUE(batch.Write());
    EXPECT_EQ(batch.Path(), path);
    const std::vector<std::vector<uint8_t>> records = RecordsOf(ContentAt(path));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(AsText(records[0]).substr(EntryOf(3).HeaderSize()), contents[names[3]]);

    batch.Close();
    EXPECT_FALSE(IsFile(path));
    EXPECT_TRUE(batch.Path().empty() && batch.Resources().empty());

    // Freed, it takes its file with it.
    std::string freedPath;
    {
        server::ResourceBatch freed;
        freed.AddResource(ids[1]);
        ASSERT_TRUE(freed.Write());
        freedPath = freed.Path();
        EXPECT_TRUE(IsFile(freedPath));
    }
    EXPECT_FALSE(IsFile(freedPath));
}

// A resource that has lost its cache entry is left out; a batch of nothing but such holds only the compressor's frame.
TEST_F(BatchedWorld, ABatchOfResourcesWithoutEntriesIsEmpty) {
    StartWorld();
    Cache& main = server::world.resources->MainCache();
    ASSERT_TRUE(main.RemoveEntry(*main.FindByCrc(EntryOf(0).crc)));
    server::ResourceBatch batch;
    batch.AddResource(ids[0]);
    ASSERT_TRUE(batch.Write());
    EXPECT_EQ(std::tuple(batch.ContentCrc(), batch.ContentSize()), std::tuple(kCrc32Start, 0u));
    EXPECT_GT(batch.FileSize(), 0u);
    EXPECT_EQ(batch.FileSize(), SizeAt(batch.Path()));
    EXPECT_TRUE(ContentAt(batch.Path()).empty());
}

// A file that cannot be written, as on a full disk, or a cache cut short fails the batch; its file stays until the
// batch is closed.
TEST_F(BatchedWorld, AFailedWriteOrAShortReadFailsTheBatch) {
    StartWorld();
    const auto writeFails = [&] {
        server::ResourceBatch batch;
        for (const ResourceId id : ids) batch.AddResource(id);
        EXPECT_FALSE(batch.Write());
        const std::string path = batch.Path();
        EXPECT_TRUE(IsFile(path));
        batch.Close();
        EXPECT_FALSE(IsFile(path));
    };
    platform::PlanFileFault(platform::FileFault{.step = platform::FileStep::kWrite});
    writeFails();
    EXPECT_TRUE(platform::FileFaultHappened());
    platform::PlanFileFault(std::nullopt);

    std::FILE* const cache = server::world.resources->MainCache().Stream();
    ASSERT_EQ(std::fflush(cache), 0);
    ASSERT_EQ(ftruncate(fileno(cache), FileSize(cache) - 100), 0);
    writeFails();
    TakeLog();
}

TEST_F(BatchedWorld, ABatchCoversARequestThatItHoldsAllOf) {
    StartWorld();
    const auto batchOf = [&](std::initializer_list<size_t> indexes) {
        auto batch = std::make_unique<server::ResourceBatch>();
        for (const size_t index : indexes) batch->AddResource(ids[index]);
        EXPECT_TRUE(batch->Write());
        return batch;
    };
    const auto both = batchOf({0, 3});
    const auto first = batchOf({0});
    const int share = static_cast<int>(uint64_t{EntryOf(3).size} * 100 / both->ContentSize());
    EXPECT_EQ(server::ResourceBatch::CoverScore(*first, *first), 100);
    EXPECT_EQ(server::ResourceBatch::CoverScore(*both, *first), 0);
    EXPECT_EQ(server::ResourceBatch::CoverScore(*first, *both), 100 - share);
}

TEST_F(ResourceBatchTest, ManyResourcesGoAsOneBatchThatALaterRequestReuses) {
    std::string source = "var/global/list/notes = list(";
    std::vector<std::string> names;
    for (int index = 0; index < 5; ++index) {
        names.push_back(StrCat("note", std::to_string(index), ".txt"));
        host.folder.Write(StrCat("game/", names.back()), std::string(3000, static_cast<char>('a' + index)));
        source += StrCat(index ? ", '" : "'", names.back(), "'");
    }
    host.Start(source + ")\n");
    std::vector<ResourceId> ids;
    for (const std::string& name : names) {
        ids.push_back(server::world.resources->FindIdByName(name));
        ASSERT_NE(ids.back(), kNoId);
    }
    StandInPlayer ann;
    ann.LogIn("Ann");
    ann.files.clear();
    ann.Say(to_server::ResourcesRequest{ids});
    ASSERT_EQ(ann.files.size(), 1u);
    const server::OutgoingFile& batch = ann.files[0];
    const ino_t written = InodeOf(batch.file.get());
    EXPECT_EQ(std::tuple(batch.name, batch.action, batch.type),
              std::tuple("resources", "##action=load_rsc", RscType::kCache));

    // Five records of the length, the byte 1, the entry's header and the data. The CRC leaves out the first two.
    const std::vector<uint8_t> content = Gunzip(ReadStream(batch.file.get()));
    ByteReader records(content);
    uint32_t crc = kCrc32Start;
    for (int index = 0; index < 5; ++index) {
        const uint32_t length = records.ReadU32();
        EXPECT_EQ(records.ReadU8(), 1);
        const ByteView record = records.ReadBytes(length);
        ASSERT_TRUE(records.Ok());
        EXPECT_EQ(AsText(record.subspan(17, names[index].size())), names[index]);
        EXPECT_EQ(record.back(), 'a' + index);
        crc = Crc32Update(crc, record);
    }
    EXPECT_TRUE(records.AtEnd());
    EXPECT_EQ(batch.crc, crc);

    // The same request again, and then a request for all but the smallest share, are served by the same file.
    ann.Say(to_server::ResourcesRequest{ids});
    ann.Say(to_server::ResourcesRequest{{ids.rbegin(), ids.rend()}});
    ASSERT_EQ(ann.files.size(), 3u);
    EXPECT_EQ(InodeOf(ann.files[1].file.get()), written);
    EXPECT_EQ(InodeOf(ann.files[2].file.get()), written);
    ann.Say(to_server::ResourcesRequest{{ids[0], ids[1]}});
    ASSERT_EQ(ann.files.size(), 4u);
    EXPECT_NE(InodeOf(ann.files[3].file.get()), written);

    // A batch that was written before its resource had an entry scores nothing, rather than dividing by nothing.
    server::ResourceBatch unwritten;
    unwritten.AddResource(ids[0]);
    EXPECT_EQ(server::ResourceBatch::CoverScore(server::ResourceBatch(), unwritten), 0);

    // A request that names no resource of the world drops the client.
    ann.Say(to_server::ResourcesRequest{{ids[0], 60000}});
    EXPECT_FALSE(ann.IsConnected());
}

// Once there are many batches, an old one is written anew for a new request, in the same file; but not one that is
// still on its way to a client.
TEST_F(ResourceBatchTest, ABatchIsWrittenAnewOnlyOnceNoTransferReadsIt) {
    constexpr int kCount = 13;
    std::string source = "var/global/list/notes = list(";
    for (int index = 0; index < kCount; ++index) {
        const std::string name = StrCat("note", std::to_string(index), ".txt");
        host.folder.Write(StrCat("game/", name), std::string(3000, static_cast<char>('a' + index)));
        source += StrCat(index ? ", '" : "'", name, "'");
    }
    host.Start(source + ")\n");
    StandInPlayer ann;
    ann.LogIn("Ann");
    ann.files.clear();
    const auto ask = [&](int index) {
        const ResourceId id = server::world.resources->FindIdByName(StrCat("note", std::to_string(index), ".txt"));
        ann.Say(to_server::ResourcesRequest{{id}});
        return InodeOf(ann.files.back().file.get());
    };
    const auto lastByte = [&](const server::OutgoingFile& file) {
        const std::vector<uint8_t> content = Gunzip(ReadStream(file.file.get()));
        return content.empty() ? '\0' : static_cast<char>(content.back());
    };
    const ino_t first = ask(0);
    for (int index = 1; index < kCount - 1; ++index) ask(index);
    ASSERT_EQ(ann.files.size(), size_t{kCount - 1});
    EXPECT_EQ(lastByte(ann.files[0]), 'a');

    ann.files.clear();
    EXPECT_EQ(ask(kCount - 1), first);
    EXPECT_EQ(lastByte(ann.files.back()), 'a' + kCount - 1);
}

}  // namespace
}  // namespace orvak::test
