/*
 * Checks how a front end's request for a file, by resource reference or by name, finds its way to
 * an answer. Look asks through the library and its callback adds what it is handed to answers, so
 * the size of answers tells whether a request was answered or still waits. Announce and
 * NamesArrive play the world's part: one adds a resource record, with or without its file in the
 * cache, the other delivers ids for names. Nothing here needs a network, as messages go straight
 * to the dispatcher.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "api/orvak_lib.h"
#include "client/recording_client.h"
#include "client/resources/resource_lookups.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "icons/operations/op_stream.h"
#include "net/protocol/to_client.h"
#include "support/pictures.h"
#include "support/temp_folder.h"
#include "utils/bytes/checksums.h"

namespace orvak::client {
namespace {

/// What a lookup's callback was handed: the file's bytes and its record, or "none".
struct Answer {
    std::string text;
    UrlResourceInfo info;
};

struct Lookups : testing::Test {
    Lookups() { core.resources.OpenCache(folder.Path("orvak.rsc")); }

    /// Asks through the library, as a front end does.
    void Look(std::string_view address) {
        // The callback is not deleted here, and it captures the fixture, so it must not run after
        // the test's end.
        auto* callback = new ClassyCallback([this](ClassyCallback& answered) {
            const auto* info = static_cast<const UrlResourceInfo*>(answered.GetVoidCallbackData());
            if (!info) return answers.push_back({"none", {}});
            std::string bytes(info->size, ' ');
            // The file may hold other data before and after this one, so only size bytes from
            // dataOffset on are read. A short read shortens the text and so shows in the
            // comparison.
            std::fseek(info->file, info->dataOffset, SEEK_SET);
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), info->file));
            answers.push_back({bytes, *info});
        });
        ASSERT_TRUE(orvaklib.LookupUrlResource(address, callback, false));
    }
    // The file goes into the cache before the record is added, because Add looks there to decide
    // whether the file is missing. Returns the CRC, by which a later delivery is matched to the
    // record.
    uint32_t Announce(uint32_t id, std::string_view contents, std::string_view name, bool stored) {
        const ByteView bytes = AsBytes(contents);
        const uint32_t crc = Crc32Update(kCrc32Start, bytes);
        if (stored) {
            EXPECT_EQ(core.resources.MainCache().AddBytes(bytes, name, RscType::kOther), crc);
        }
        EXPECT_NE(core.resources.Add(id, crc, RscType::kOther), nullptr);
        return crc;
    }
    void NamesArrive(std::vector<to_client::NamedResource> pairs) {
        to_client::ResourceNames names;
        names.items = std::move(pairs);
        // Encoded and dispatched like a message from the world, so that decoding and the handler
        // are tested too.
        core.dispatcher.Dispatch(NetMsg(EncodeMessage(std::move(names), {})));
    }

    // The order of these members matters: core is bound to front's core, and folder, declared
    // first, outlives the client whose cache file lies in it.
    test::TempFolder folder;
    test::RecordingClient front;
    ZalkClientCore& core = *front.Core();
    std::vector<Answer> answers;
};

TEST_F(Lookups, AResourceReferenceIsAnsweredWhenItsFileIsThere) {
    // The digits after 0xc are the resource id: 0xc00ffff means 65535. No record has that id, so
    // the answer is "none" at once instead of a wait.
    Look("[0xc00ffff]");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "none");

    Announce(5, "five", "five.txt", true);
    Look("[0xc000005]");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].text, "five");
    EXPECT_EQ(answers[1].info.resourceId, 5u);
    EXPECT_EQ(answers[1].info.name, "five.txt");

    const uint32_t six = Announce(6, "six", "six.txt", false);
    Look("[0xc000006]");
    // Still two answers: the record exists but its file does not, so the request waits until
    // FileReceived names the CRC.
    EXPECT_EQ(answers.size(), 2u);
    ASSERT_TRUE(core.resources.MainCache().AddBytes(AsBytes("six"), "six.txt", RscType::kOther));
    core.resources.FileReceived(six, true);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].text, "six");
}

TEST_F(Lookups, AFileWhoseEntryCannotBeReadLeavesItsRequestsWaitingForALaterDelivery) {
    const uint32_t crc = Announce(7, "seven", "seven.txt", true);
    CacheEntry* entry = core.resources.MainCache().FindByCrc(crc);
    ASSERT_NE(entry, nullptr);
    // The record was added while the file was there, so it does not count as missing; the entry
    // then goes behind the table's back.
    ASSERT_TRUE(core.resources.MainCache().RemoveEntry(*entry));
    Look("[0xc000007]");
    Look("[0xc000007]");
    EXPECT_TRUE(answers.empty());

    ASSERT_TRUE(core.resources.MainCache().AddBytes(AsBytes("seven"), "seven.txt", RscType::kOther));
    core.resources.FileReceived(crc, true);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, "seven");
    EXPECT_EQ(answers[1].text, "seven");
}

TEST_F(Lookups, ANameIsAskedOfTheWorldOnceAndAllWhoWaitAreAnsweredByItsId) {
    // A web address is no name for the world to look up, so it must not appear among the asked
    // names.
    Look("http://127.0.0.1:1/x.png");
    Look("pic.png");
    Look("pic.png");
    EXPECT_EQ(core.lookups.TakeAskedNames(), std::vector<std::string>{"pic.png"});
    Announce(3, "a picture", "p.png", true);
    // The world gives "pic.png" the id 3, though the record's own file is called "p.png"; the id
    // decides, not the name.
    NamesArrive({{"pic.png", 3}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, "a picture");
    EXPECT_EQ(answers[1].info.resourceId, 3u);

    // Known now, it is not asked again; a name that one resource has is not asked at all.
    Look("pic.png");
    Look("p.png");
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_TRUE(core.lookups.TakeAskedNames().empty());
}

TEST_F(Lookups, ANameThatTheWorldDoesNotHaveComesFromTheSkinFolderButNeverFromOutsideIt) {
    folder.Write("skin/button.png", "a button");
    // This file exists one level above the skin folder, so the "none" below means that the path
    // was refused, not that nothing was found.
    folder.Write("secret.txt", "private");
    front.SetLocalSkinPath(folder.Path("skin"));
    Look("button.png");
    Look("../secret.txt");
    // The id 0xFFFFFFFF says that the world has no such file; the skin folder is the next place to
    // look.
    NamesArrive({{"button.png", 0xFFFFFFFF}, {"../secret.txt", 0xFFFFFFFF}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, "a button");
    EXPECT_EQ(answers[0].info.crc, Crc32Update(kCrc32Start, std::string_view("a button")));
    EXPECT_EQ(answers[1].text, "none");
}

TEST_F(Lookups, AnOperationStreamIsHandedOverAsTheIconItPlays) {
    const std::vector<uint8_t> picture = writePixels(IconType::kPng, test::Draw("RG/BW")).value();
    const uint32_t pictureCrc = core.resources.MainCache().AddBytes(picture, {}, RscType::kPng).value();
    // The stream holds no pixels but refers to resource 1, so the picture needs a record as well
    // as a cache entry.
    ASSERT_NE(core.resources.Add(1, pictureCrc, RscType::kPng), nullptr);
    IconOpStream stream;
    stream.AddRef(1, 1);
    stream.AddFlip(0);
    const uint32_t streamCrc =
        core.resources.MainCache().AddBytes(stream.Write(), {}, RscType::kIconOperations).value();
    ASSERT_NE(core.resources.Add(7, streamCrc, RscType::kIconOperations), nullptr);
    Look("[0xc000007]");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].info.type, static_cast<uint8_t>(RscType::kIcon));
    // The icon that was played has contents of its own and so a CRC of its own, which the table
    // keeps under the stream's CRC.
    EXPECT_EQ(answers[0].info.crc, core.resources.ConvertedCrc(streamCrc));
    QXIcon icon;
    ASSERT_EQ(readIcon(IconSource(AsBytes(answers[0].text)), icon), IconReadResult::kRead);
    EXPECT_EQ(test::Show(icon), "BW/RG");  // Turned upside down.
}

}  // namespace
}  // namespace orvak::client
