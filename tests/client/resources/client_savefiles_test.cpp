#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/client_fixture.h"
#include "client/resources/client_savefiles.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_client.h"
#include "platform/files/file_system.h"
#include "support/fresh_user.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"

namespace orvak::test {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

/// The plain files of every place of every key, by their paths.
std::vector<std::string> AllSavefiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GetKeyInfoPath())) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
}

uint64_t SizeOf(const std::vector<std::string>& files) {
    uint64_t bytes = 0;
    for (const std::string& file : files) bytes += std::filesystem::file_size(file);
    return bytes;
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.isFolder) names.push_back(entry.name);
    }
    return names;
}

class SpelledAddresses : public ClientTest {
protected:
    /// Connects as the player would to the world's port at that spelling of its address, and waits for the login.
    void Reach(const std::string& host) { ReachAt(StrFormat("%s:%u", host.c_str(), world.Port())); }
    void ReachAt(const std::string& address) {
        const size_t logins = world.Count(MessageType::kKey);
        if (Core().connection.IsConnected()) {
            world.Close();
            ASSERT_TRUE(PumpUntil([&] { return !Core().connection.IsConnected(); }));
        }
        front.HandleLink("orvak://" + address);
        ASSERT_TRUE(PumpUntil([&] { return world.Count(MessageType::kKey) > logins; })) << address;
    }

    /// The world names itself, then has the client keep `data` as its savefile.
    void Export(const std::string& worldName, const std::string& data) {
        world.Send(to_client::WorldInfo{.name = worldName, .status = "Open"});
        ASSERT_TRUE(PumpUntil([&] { return Core().connection.worldName == worldName; }));
        const uint32_t crc = Crc32Update(kCrc32Start, data);
        NetMsg header(MessageType::kOfferedFile);
        header.PutLong(crc);
        header.PutLong(kPid);
        header.PutLong(0);
        header.PutLong(2);
        header.PutByte(1);
        header.PutLong(static_cast<uint32_t>(data.size()));
        header.PutByte(ToUnderlying(RscType::kOther));
        header.PutString("state.sav");
        header.PutString("");
        header.PutByte(0);
        world.Send(header);
        NetMsg packet(MessageType::kOfferedFile);
        packet.PutLong(crc);
        packet.PutLong(kPid);
        packet.PutLong(1);
        packet.PutLong(2);
        packet.PutLong(0);
        packet.PutBytes(AsBytes(data));
        world.Send(packet);
        const std::string path = *client::ClientSavefilePath(Core());
        ASSERT_TRUE(PumpUntil([&] { return ReadWholeFile(path) == data; })) << worldName;
    }

    std::string KeyFolder() { return GetKeyInfoPath() + "/" + ToCkey(Core().keys.CurrentName()); }
    std::string ReachedPlace() { return StrFormat("address-127.0.0.1-%u", world.Port()); }

    static constexpr uint32_t kPid = 4;
};

TEST_F(SpelledAddresses, EverySpellingOfOneAddressKeepsItsSavefilesInOnePlace) {
    LogInAsGuest();
    EXPECT_EQ(Core().connection.SavefilePlace(), ReachedPlace());

    // A savefile that an earlier client kept by the spelling moves to the address reached when its world asks.
    const std::string spelled = StrFormat("%s/address-127.0.0.01-%u/%s", KeyFolder().c_str(), world.Port(),
                                          client::ClientSavefileName(0, "Kept").c_str());
    ASSERT_TRUE(CreatePathTo(spelled));
    ASSERT_TRUE(WriteWholeFile(spelled, "kept"));
    Reach("127.0.0.01");
    world.Send(to_client::WorldInfo{.name = "Kept", .status = "Open"});
    ASSERT_TRUE(PumpUntil([&] { return Core().connection.worldName == "Kept"; }));
    world.Send(to_client::Import{.request = 8});
    ASSERT_TRUE(PumpUntil([&] { return !IsFile(spelled); }));
    EXPECT_EQ(ReadWholeFile(*client::ClientSavefilePath(Core())), "kept");
    ASSERT_TRUE(platform::RemoveFile(*client::ClientSavefilePath(Core())));
    ASSERT_TRUE(platform::RemoveEmptyFolder(FolderOf(spelled)));

    // A world that renames itself and links the player back to itself under another spelling each time.
    const char* spellings[] = {"127.0.0.1",    "127.0.0.01",   "127.0.0.001",      "127.0.0.0001", "127.000.000.001",
                               "127.1",        "127.0.1",      "0177.0.0.1",       "0177.1",       "0x7f.0.0.1",
                               "0x7F.0.0.0x1", "0x7f.1",       "0x7f000001",       "2130706433",   "017700000001",
                               "127.0.0.0x01", "127.00.00.01", "0177.0000.0.0x01", "127.0.00.1",   "localhost"};
    for (int i = 0; i < 20; ++i) {
        Reach(spellings[i]);
        EXPECT_EQ(Core().connection.SavefilePlace(), ReachedPlace()) << spellings[i];
        Export(StrFormat("Spelling %d", i), StrFormat("state %d", i));
    }
    // Nor does a port written another way lead elsewhere.
    for (const std::string& port : {StrFormat("0%u", world.Port()), StrFormat("%u", world.Port() + 65536)}) {
        ReachAt("127.0.0.1:" + port);
        EXPECT_EQ(Core().connection.SavefilePlace(), ReachedPlace()) << port;
        Export("Port " + port, "state");
    }
    EXPECT_THAT(FolderNames(KeyFolder()), ElementsAre(ReachedPlace()));
    EXPECT_THAT(AllSavefiles(), SizeIs(client::kKeptSavefilesInPlace));
}

/// Sets the time of a file's last change, `age` seconds before the newest.
void Age(const std::string& path, int64_t age) {
    ASSERT_TRUE(platform::SetModTime(path, 2'000'000'000 - age));
}

std::string PlaceFile(std::string_view key, int place, int file) {
    return StrFormat("%s/%.*s/address-10.0.%d.%d-5000/%d.sav", GetKeyInfoPath().c_str(), static_cast<int>(key.size()),
                     key.data(), place / 256, place % 256, file);
}

/// A file that claims `size` bytes and takes none of the disk.
void WriteSparse(const std::string& path, uint64_t size) {
    ASSERT_TRUE(CreatePathTo(path));
    ASSERT_TRUE(WriteWholeFile(path, ""));
    std::filesystem::resize_file(path, size);
}

TEST(ClientSavefileStore, AllPlacesOfAllKeysTogetherKeepTheNewestWithinTheirCount) {
    const FreshUser user;
    // 100 places of two keys, three savefiles each, the first written longest ago.
    std::vector<std::string> written;
    for (int place = 0; place < 100; ++place) {
        for (int file = 0; file < 3; ++file) {
            written.push_back(PlaceFile(place % 2 == 0 ? "ada" : "bob", place, file));
            ASSERT_TRUE(CreatePathTo(written.back()));
            ASSERT_TRUE(WriteWholeFile(written.back(), "state"));
            Age(written.back(), 1000 - static_cast<int64_t>(written.size()));
        }
    }
    // A savefile kept in a key's folder before there were places is not one that the bound counts.
    const std::string unplaced = GetKeyInfoPath() + "/ada/0.sav";
    ASSERT_TRUE(WriteWholeFile(unplaced, "old"));
    Age(unplaced, 5000);

    // The one just written stays though its clock says it is the oldest of all.
    const std::string newest = PlaceFile("ada", 200, 0);
    ASSERT_TRUE(CreatePathTo(newest));
    ASSERT_TRUE(WriteWholeFile(newest, "state"));
    Age(newest, 6000);
    client::KeepSavefilesInBound(newest);

    EXPECT_THAT(AllSavefiles(), SizeIs(client::kKeptSavefiles + 1));
    EXPECT_TRUE(IsFile(newest));
    EXPECT_TRUE(IsFile(unplaced));
    const size_t gone = written.size() - (client::kKeptSavefiles - 1);
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(IsFile(written[i]), i >= gone) << written[i];
    // The places that lost all their savefiles are gone too.
    EXPECT_FALSE(IsFolder(FolderOf(written[0])));
    EXPECT_FALSE(IsFolder(FolderOf(written[gone - 1])));
    EXPECT_TRUE(IsFolder(FolderOf(written[gone])));
}

TEST(ClientSavefileStore, AllPlacesTogetherKeepTheNewestWithinTheirBytes) {
    const FreshUser user;
    constexpr uint64_t kSize = uint64_t{14} << 20;
    std::vector<std::string> written;
    for (int place = 0; place < 20; ++place) {
        for (int file = 0; file < 4; ++file) {
            written.push_back(PlaceFile("ada", place, file));
            WriteSparse(written.back(), kSize);
            Age(written.back(), 1000 - static_cast<int64_t>(written.size()));
        }
    }
    const std::string newest = PlaceFile("ada", 20, 0);
    WriteSparse(newest, kSize);
    client::KeepSavefilesInBound(newest);

    const std::vector<std::string> kept = AllSavefiles();
    EXPECT_LE(SizeOf(kept), client::kKeptSavefileBytes);
    EXPECT_THAT(kept, SizeIs(client::kKeptSavefileBytes / kSize));
    EXPECT_TRUE(IsFile(newest));
    EXPECT_TRUE(IsFile(written.back()));
}

}  // namespace
}  // namespace orvak::test
