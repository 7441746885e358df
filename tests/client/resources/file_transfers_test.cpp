/*
 * Exercises what the client does with files that a world offers or asks it to open. An offer's
 * parameters decide its action, and the client then refuses it, asks the player, or takes it into
 * the cache, a savefile or a path the player gave. The first tests call the naming and classifying
 * functions alone. The Offers fixture adds a core with a cache but no game link, and LinkOffers
 * adds a link to which raw packets are handed. There the order matters: Offer sends the
 * description, the player's answer follows where one is needed, and Send brings the data. Results
 * are read from what the front end recorded, the cache and the files on disk.
 */
#include <gmock/gmock.h>

#include <array>
#include <map>
#include <set>

#include "client/recording_client.h"
#include "client/resources/client_savefiles.h"
#include "client/resources/file_transfers.h"
#include "client/resources/handed_files.h"
#include "client/resources/uploads.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "net/protocol/to_client.h"
#include "platform/files/file_system.h"
#include "platform/files/replacement_file.h"
#include "support/fresh_user.h"
#include "support/pictures.h"
#include "support/temp_folder.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/strings/format.h"

namespace orvak::client {
namespace {

TEST(FileTransfers, ClassifiesTheActionsOfOffers) {
    struct Case {
        std::string_view parameters;
        std::optional<FileMode> mode;
    };
    // Empty parameters mean a savefile, the leading "##" may be left out, and "browse" and
    // "browse_file" give the same mode. What follows the semicolon does not change the mode. An
    // action that yields no mode, such as "hubfile", is what makes an offer refused in a later
    // test.
    const Case cases[] = {
        {"", FileMode::kSavefile},
        {"##action=load_rsc", FileMode::kLoadResource},
        {"##action=browse_file;options=a", FileMode::kBrowseFile},
        {"action=browse", FileMode::kBrowseFile},
        {"##action=run", FileMode::kRun},
        {"##action=output_file;window=w", FileMode::kOutputFile},
        {"##action=hubfile", std::nullopt},
        {"##action=addkey", std::nullopt},
    };
    for (const Case& test : cases) {
        QueryParams parsed;
        EXPECT_EQ(ClassifyFileAction(test.parameters, parsed), test.mode) << test.parameters;
    }
    // The extension is compared without regard to case.
    EXPECT_TRUE(IsRefusedDownloadName("setup.EXE"));
    EXPECT_TRUE(IsRefusedDownloadName("run.bat"));
    EXPECT_FALSE(IsRefusedDownloadName("notes.txt"));
}

TEST(FileTransfers, EachWorldKeepsASavefileOfItsOwnAcrossItsRuns) {
    // A hub id that is not zero decides the name alone, so a world can change its name and still
    // find its savefile.
    EXPECT_EQ(ClientSavefileName(77, "Cellars"), "77.sav");
    // Without a hub id, by the world's name, apart from any hub id's.
    EXPECT_EQ(ClientSavefileName(0, "Space War"), "world-spacewar.sav");
    EXPECT_EQ(ClientSavefileName(0, "77"), "world-77.sav");
    EXPECT_NE(ClientSavefileName(0, "Space War"), ClientSavefileName(0, "Cellars"));
    // A name that has nothing of its canonical form goes by its digest.
    EXPECT_NE(ClientSavefileName(0, "\u00c5\u00e4"), ClientSavefileName(0, "\u00e5\u00c4"));
    // The digest has to come out the same for the same name, or the world would lose sight of its
    // savefile at the next run.
    EXPECT_EQ(ClientSavefileName(0, "\u00c5\u00e4"), ClientSavefileName(0, "\u00c5\u00e4"));
}

TEST(FileTransfers, AWorldsSavefilesArePlacedByWhereThePlayerReachedIt) {
    // The host is put in lower case, so that an address typed in another case leads to the same
    // place.
    EXPECT_EQ(AddressSavefilePlace("Example.ORG", "5000"), "address-example.org-5000");
    EXPECT_EQ(AddressSavefilePlace("127.0.0.1", "5000"), "address-127.0.0.1-5000");
    EXPECT_NE(AddressSavefilePlace("127.0.0.1", "5000"), AddressSavefilePlace("127.0.0.1", "5001"));
    // A host or port that would be more than a plain name in a path is known by its digest alone.
    for (const auto& [host, port] : {std::pair("..", "5000"), std::pair("a/../b", "1"), std::pair("[::1]", "5000"),
                                     std::pair("x", "50/00"), std::pair(".hidden", "1")}) {
        const std::string place = AddressSavefilePlace(host, port);
        // The search starts behind the prefix, because "address-" itself has characters outside
        // the set. Finding none means that the rest is lower-case hex digits, so no dot, slash or
        // bracket of the host or port got into the path.
        EXPECT_EQ(place.find_first_not_of("abcdef0123456789", std::string_view("address-").size()), std::string::npos)
            << host << ":" << port;
    }
    // Both ports would read 5000 with their slash dropped, so the digest must cover the text as it
    // was given.
    EXPECT_NE(AddressSavefilePlace("x", "50/00"), AddressSavefilePlace("x", "5000/"));
    EXPECT_NE(WorldFileSavefilePlace("/games/a.qxb"), WorldFileSavefilePlace("/games/b.qxb"));
    EXPECT_TRUE(WorldFileSavefilePlace("/games/a.qxb").starts_with("file-"));
}

// A client with a cache of its own and no game link. The front end is declared after the folder
// and so is destroyed before it, while the folder that its cache file lies in is still there.
struct Offers : testing::Test {
    Offers() { core().resources.OpenCache(folder.Path("orvak.rsc")); }
    ZalkClientCore& core() { return *front.Core(); }
    test::TempFolder folder;
    test::RecordingClient front;
};

TEST_F(Offers, AResourceFileGoesIntoTheCacheAndSettlesItsRecord) {
    const std::string data = "pixels";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    // The cache holds nothing with this CRC yet, so adding the resource marks it as requested
    // instead of finding its file.
    ClientResource* record = core().resources.Add(0, crc, RscType::kPng);
    ASSERT_TRUE(record->flags.Has(ResourceFlag::kRequested));
    NetFile file(MessageType::kOfferedFile, crc, 1);
    file.secondName = "##action=load_rsc";
    file.SetPath("a.png");
    // A resource file is taken without a question to the player. Choosing also sets the file's
    // cache, which tells the link to write the data there and not to a path.
    EXPECT_EQ(ChooseOfferedFile(core(), file), DownloadChoice::kAccept);
    EXPECT_EQ(file.cache, &core().resources.MainCache());

    // The link writes the data into the cache under the announced CRC.
    Cache& cache = core().resources.MainCache();
    CacheEntry* entry = cache.AddEntry("a.png", RscType::kPng, static_cast<uint32_t>(data.size()), crc);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(cache.WriteEntryData(*entry, {reinterpret_cast<const uint8_t*>(data.data()), data.size()}, 0));
    // The record is found by the file's CRC: with the data in the cache and success reported,
    // resource 0 is no longer missing and nothing is left to ask the world for.
    EXPECT_TRUE(FinishIncomingFile(core(), file, true));
    EXPECT_FALSE(record->flags.Has(ResourceFlag::kMissing));
    EXPECT_TRUE(core().resources.Wanted().empty());
}

TEST_F(Offers, ProgramsAndUnknownActionsAreRefused) {
    NetFile program(MessageType::kOfferedFile, 1, 1);
    // The action is one that the client takes, as the ftp offers further down show. Here the
    // extension of the name is what gets the file refused.
    program.secondName = "##action=ftp";
    program.SetPath("setup.exe");
    EXPECT_EQ(ChooseOfferedFile(core(), program), DownloadChoice::kRefuse);
    EXPECT_NE(front.debug.find("Download not accepted: setup.exe\n"), std::string::npos);

    // No path is set, as the action alone is enough for the refusal. The debug line repeats the
    // parameters as they came, with their "##".
    NetFile hub(MessageType::kOfferedFile, 2, 2);
    hub.secondName = "##action=hubfile";
    EXPECT_EQ(ChooseOfferedFile(core(), hub), DownloadChoice::kRefuse);
    EXPECT_NE(front.debug.find("Unexpected export parameters: ##action=hubfile\n"), std::string::npos);
}

TEST_F(Offers, AFileArgumentIsTheWorldsOwnResourceOrWaitsForItsUploadOrFails) {
    const std::string path = folder.Write("notes.txt", "a note");
    // The file is put into the cache before the upload is tried, so it is found there by its CRC
    // even though no argument comes back.
    const std::optional<Cid> fresh = UploadFileArgument(core(), path);
    EXPECT_EQ(fresh, std::nullopt);  // There is no game link to send it over.
    const uint32_t crc = Crc32Update(kCrc32Start, std::string_view("a note"));
    EXPECT_NE(core().resources.MainCache().FindByCrc(crc), nullptr);

    // Once resource 4 has the CRC of the file, the same path resolves to that resource and needs
    // no link, since the world has the data already.
    core().resources.Add(4, crc, RscType::kOther);
    EXPECT_EQ(UploadFileArgument(core(), path), (Cid{CidKind::kResource, 4}));
    EXPECT_EQ(ResolveCachedFileArgument(core(), crc), (Cid{CidKind::kResource, 4}));

    // The text is compared as a whole below, so what earlier steps wrote has to go first.
    front.debug.clear();
    EXPECT_EQ(ResolveCachedFileArgument(core(), 12345), std::nullopt);
    EXPECT_EQ(front.debug, "BUG: Lost crc\n");
    EXPECT_EQ(UploadFileArgument(core(), folder.Path("missing.txt")), std::nullopt);
}

}  // namespace
}  // namespace orvak::client

namespace orvak::client {
namespace {

TEST_F(Offers, AWorldsActionOnAResourceRunsItsCachedFileAsAnOfferWould) {
    const std::string data = "<p>hi</p>";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    const std::optional<uint32_t> added = core().resources.MainCache().AddBytes(
        {reinterpret_cast<const uint8_t*>(data.data()), data.size()}, "page.html", RscType::kOther);
    ASSERT_EQ(added, crc);
    ASSERT_NE(core().resources.Add(0, crc, RscType::kOther), nullptr);
    front.debug.clear();

    to_client::ResourceNames actions;
    // Each item pairs an action with a resource id, and 0 is the one id that exists. The three are
    // judged one by one: the first is carried out, the second fails on its action, the third on
    // its id, and a failure does not stop the others.
    actions.items = {{"browse_rsc", 0}, {"hubfile", 0}, {"run", 9}};
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(std::move(actions), {})));
    // The front end is given the CRC of the cached file and not the resource id.
    EXPECT_THAT(front.events, testing::Contains("browse resource " + std::to_string(crc)));
    EXPECT_THAT(front.debug, testing::HasSubstr("Action \"hubfile\" on resource 0 is not carried out"));
    EXPECT_THAT(front.debug, testing::HasSubstr("Action \"run\" names no resource (9)"));
}

}  // namespace
}  // namespace orvak::client

namespace orvak::client {
namespace {

using testing::HasSubstr;

/// A front end that notes the questions about files and what it is handed, and takes the questions when asked to.
class FileFrontEnd : public test::RecordingClient {
public:
    // Returning true means that the front end has taken the question and will answer it later
    // through ContinueWithRun. Returning false leaves the question to the console. It is noted in
    // both cases, so a test can count the questions whoever answers them.
    bool ConfirmOpenFile_CIO(std::string_view name, uint32_t, uint32_t) override {
        questions.push_back("open " + std::string(name));
        return takeQuestions;
    }
    // As with opening, true promises an answer through ContinueWithDownload. On false the console
    // asks only if the player's queryFiles option is on; otherwise the file is not saved.
    bool ConfirmDownload_CIO(std::string_view name, uint32_t, uint32_t) override {
        questions.push_back("download " + std::string(name));
        return takeQuestions;
    }
    // The tests look for this exact text, name first and then the CRC in decimal, to tell that a
    // file was really run.
    void RunFile_CIO(std::string_view, uint32_t, uint32_t crc, uint8_t, std::string_view name) override {
        events.push_back("run " + std::string(name) + " " + std::to_string(crc));
    }
    bool takeQuestions = false;
    std::vector<std::string> questions;
};

/// A client with a game link that is not connected, to which the tests offer files as a world would.
struct LinkOffers : testing::Test {
    LinkOffers() {
        core().resources.OpenCache(folder.Path("orvak.rsc"));
        // All eight bits are set both for what the client supports and for what the world's
        // session has, so the effects test can turn files off through the requested bits alone.
        core().effects.supported = 0xFF;
        core().worldSession.effects = EffectFlags::FromBits(0xFF);
        // The callback does nothing with the socket. The call is needed because link() and
        // Waiting() dereference the link without a check.
        core().connection.ConnectWithin(folder.Path("game.qxb"), [](ClientSocket&) {});
    }
    ZalkClientCore& core() { return *front.Core(); }
    GameLink& link() { return *core().connection.Link(); }

    /// The first packet of an offer: the file's description, which may claim another size than that of `data`.
    uint32_t Offer(std::string_view path, std::string_view parameters, std::string_view data,
                   std::optional<uint32_t> claimedSize = std::nullopt) {
        const uint32_t crc = Crc32Update(kCrc32Start, data);
        NetMsg header(MessageType::kOfferedFile);
        header.PutLong(crc);
        header.PutLong(kPid);
        header.PutLong(0);
        // The count of packets, this one included. An empty file is complete with its description,
        // so the count is 1 and no Send follows; otherwise one packet of data is to come.
        header.PutLong(data.empty() ? 1 : 2);
        header.PutByte(1);
        // Only the size can be made to differ. The CRC above is that of the real data, so an offer
        // with a false size still matches a file that the cache holds.
        header.PutLong(claimedSize.value_or(static_cast<uint32_t>(data.size())));
        header.PutByte(ToUnderlying(RscType::kOther));
        header.PutString(path);
        header.PutString(parameters);
        header.PutByte(0);
        link().ReceiveFilePacket(header);
        return crc;
    }
    /// The rest of it, once the client has taken it.
    void Send(uint32_t crc, std::string_view data) {
        // Repeats the CRC and kPid of the offer, and carries the data in one piece as packet 1 of
        // 2. The CRC is therefore the one that Offer returned.
        NetMsg packet(MessageType::kOfferedFile);
        packet.PutLong(crc);
        packet.PutLong(kPid);
        packet.PutLong(1);
        packet.PutLong(2);
        packet.PutLong(0);
        packet.PutBytes(AsBytes(data));
        link().ReceiveFilePacket(packet);
    }
    // True from the moment the client takes a file until its data is complete. It is false while a
    // question is still open as well as after a refusal, so the tests look at the prompts to tell
    // these apart.
    bool Waiting() const { return !front.Core()->connection.Link()->Downloads().empty(); }

    static constexpr uint32_t kPid = 4;
    test::FreshUser folder;
    FileFrontEnd front;
};

TEST_F(LinkOffers, AFileToRunWaitsForThePlayerAndARefusalRunsNothing) {
    // The console asks when the front end does not.
    const uint32_t crc = Offer("../tools/map.txt", "##action=run", "a map");
    // The world's folders are gone from the question; only the last part of the path is left.
    EXPECT_EQ(front.questions, std::vector<std::string>{"open map.txt"});
    EXPECT_THAT(front.prompts.back(), HasSubstr("Open map.txt (5 bytes)?"));
    EXPECT_FALSE(Waiting());
    front.ParseUserCommand("no");
    EXPECT_FALSE(Waiting());
    // Nothing was fetched for the refused offer, so the cache has no file with its CRC.
    EXPECT_EQ(core().resources.MainCache().FindByCrc(crc), nullptr);
    EXPECT_THAT(front.events, testing::Not(testing::Contains(HasSubstr("run "))));

    // A yes through the facade, for a question that the front end took.
    front.takeQuestions = true;
    // Other contents give another CRC, and the CRC is how the answer on the next line names the
    // offer that it belongs to.
    const uint32_t second = Offer("map.txt", "##action=run", "a second map");
    front.ContinueWithRun(true, second);
    ASSERT_TRUE(Waiting());
    Send(second, "a second map");
    EXPECT_THAT(front.events, testing::Contains("run map.txt " + std::to_string(second)));
    // With the file complete, no output is held back on its account.
    EXPECT_FALSE(front.Core()->dispatcher.OutputMustWait());
}

TEST_F(LinkOffers, AWorldsRequestToRunAFileOfTheCacheAsksThePlayerFirst) {
    const std::string data = "a map";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    ASSERT_EQ(core().resources.MainCache().AddBytes(AsBytes(data), "map.txt", RscType::kOther), crc);
    ASSERT_NE(core().resources.Add(0, crc, RscType::kOther), nullptr);
    const std::string ran = "run map.txt " + std::to_string(crc);

    // By a resource's action: nothing runs on a no.
    to_client::ResourceNames actions;
    // The file is in the cache already, so no download precedes the question. That must not let
    // the world skip it.
    actions.items = {{"run", 0}};
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(std::move(actions), {})));
    EXPECT_EQ(front.questions, std::vector<std::string>{"open map.txt"});
    front.ParseUserCommand("no");
    EXPECT_THAT(front.events, testing::Not(testing::Contains(ran)));

    // By the message that runs a cached file: it runs on a yes.
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::RunCachedFile{.crc = crc, .mode = 1}, {})));
    // The earlier no is not remembered for this CRC: a new request brings a new question.
    EXPECT_EQ(front.questions.size(), 2u);
    // Between the question and its answer nothing may have run, which is why this is checked
    // before the yes is typed.
    EXPECT_THAT(front.events, testing::Not(testing::Contains(ran)));
    front.ParseUserCommand("yes");
    EXPECT_THAT(front.events, testing::Contains(ran));
}

TEST_F(LinkOffers, AWorldsRequestToRunOrShowAFileOfTheCacheNeedsThePlayersFilesEffect) {
    const std::string data = "a map";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    ASSERT_EQ(core().resources.MainCache().AddBytes(AsBytes(data), "map.txt", RscType::kOther), crc);
    ASSERT_NE(core().resources.Add(0, crc, RscType::kOther), nullptr);
    // The player turned files off.
    constexpr uint8_t kFilesEffect = 0x10;
    // Clears the one bit and leaves the other requested effects as they were.
    core().effects.requested &= ~kFilesEffect;
    // A cached file can be reached in two ways, by this message and by an action on a resource,
    // and both must obey the player's setting. Each mode is therefore sent here and again as an
    // action below.
    for (const FileMode mode :
         {FileMode::kRun, FileMode::kBrowseFile, FileMode::kBrowseResource, FileMode::kOutputFile}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const to_client::RunCachedFile run{.crc = crc, .mode = ToUnderlying(mode), .text = "map.txt"};
        core().dispatcher.Dispatch(NetMsg(EncodeMessage(run, {})));
    }
    to_client::ResourceNames actions;
    actions.items = {{"run", 0}, {"browse_rsc", 0}, {"browse", 0}, {"output_file", 0}};
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(std::move(actions), {})));
    EXPECT_THAT(front.questions, testing::IsEmpty());
    // Events name a file by its CRC, so looking for the number alone catches a hand-over of
    // whatever kind.
    EXPECT_THAT(front.events, testing::Not(testing::Contains(HasSubstr(std::to_string(crc)))));

    // With the effect on, the same requests ask, or hand the file over.
    core().effects.requested |= kFilesEffect;
    // This mode asks no question, so the event shows directly that the request went through.
    const to_client::RunCachedFile browse{.crc = crc, .mode = ToUnderlying(FileMode::kBrowseResource)};
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(browse, {})));
    EXPECT_THAT(front.events, testing::Contains("browse resource " + std::to_string(crc)));
}

TEST_F(LinkOffers, FilesHandedToTheFrontEndAreKeptOnceEachAndOnlyTheNewestStay) {
    // Puts a file with contents of its own into the cache, hands it over and returns the name
    // under which it should be kept: eight hex digits of its CRC, a dash, and the last part of the
    // given path. All the files share "notes.txt", so the CRC is what keeps them apart.
    const auto handOver = [&](uint32_t n) {
        const std::string data = "file " + std::to_string(n);
        const uint32_t crc = Crc32Update(kCrc32Start, data);
        EXPECT_EQ(core().resources.MainCache().AddBytes(AsBytes(data), "", RscType::kOther), crc);
        EXPECT_TRUE(RunCacheFile(core(), crc, FileMode::kBrowseResource, "maps/notes.txt"));
        return StrFormat("%08X-notes.txt", crc);
    };
    const auto kept = [] {
        std::set<std::string> names;
        for (const platform::FolderEntry& entry : platform::ListFolder(HandedFilesFolder())) names.insert(entry.name);
        return names;
    };
    const std::string first = handOver(0);
    // The same contents have the same CRC and so the same name: the second hand-over leaves one
    // file and not two.
    EXPECT_EQ(handOver(0), first);
    EXPECT_EQ(kept(), std::set<std::string>{first});

    std::string last;
    // Together with file 0 this makes kKeptHandedFiles + 6 different files, so the six oldest have
    // to go, and file 0 is the first of them.
    for (uint32_t n = 1; n <= kKeptHandedFiles + 5; ++n) last = handOver(n);
    EXPECT_EQ(kept().size(), kKeptHandedFiles);
    EXPECT_TRUE(kept().contains(last));
    EXPECT_FALSE(kept().contains(first));
}

TEST_F(LinkOffers, AFileThatCannotBeKeptForTheFrontEndIsToldAndNotHandedOver) {
    const std::string data = "a map";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    ASSERT_EQ(core().resources.MainCache().AddBytes(AsBytes(data), "map.txt", RscType::kOther), crc);
    // A file stands where the folder would be.
    std::string folder = HandedFilesFolder();
    // The folder's path ends in a separator, which has to go before the path can name a file. The
    // local variable hides the fixture's folder of the same name.
    folder.pop_back();
    // Makes the folders above the last part of the path but not the last part itself, which leaves
    // the place open for the file.
    ASSERT_TRUE(CreatePathTo(folder));
    ASSERT_TRUE(platform::ReplaceContents(folder, "", platform::Access::kDefault));

    front.console.clear();
    // A copy has to be kept before the front end can be handed anything, so when that fails the
    // call returns false and no run event follows.
    EXPECT_FALSE(RunCacheFile(core(), crc, FileMode::kRun, "map.txt"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("map.txt (5 bytes), which the world sent to be opened, could not be "
                                               "kept: the folder "));
    EXPECT_THAT(front.events, testing::Not(testing::Contains(HasSubstr("run map.txt"))));
}

TEST_F(LinkOffers, AFileToSaveIsWrittenWhereThePlayerSaysOrNowhere) {
    // Nobody asks the player, so nothing is saved, and the player hears how to be asked.
    Offer("notes.txt", "##action=ftp", "a note");
    // The question goes to the front end first even with queryFiles off. Only when it declines is
    // the offer dropped with the notice below.
    EXPECT_EQ(front.questions, std::vector<std::string>{"download notes.txt"});
    EXPECT_FALSE(Waiting());
    EXPECT_THAT(front.ConsoleText(),
                HasSubstr("The world offered the file notes.txt (6 bytes), which was not saved. "
                          "To be asked where to save such files, type .configure query-files on\n"));

    // The console asks when the player wants to be asked; the world's path is no more than a name to offer.
    front.questions.clear();
    core().options.queryFiles = true;
    const uint32_t crc = Offer("../../home/notes.txt", "##action=ftp", "a note");
    EXPECT_EQ(front.GetDefaultPromptText(), "notes.txt");
    const std::string kept = folder.Path("kept.txt");
    // The answer to the prompt is the full path to write to. The download starts only now.
    front.ParseUserCommand(kept);
    ASSERT_TRUE(Waiting());
    Send(crc, "a note");
    EXPECT_EQ(ReadWholeFile(kept), "a note");

    // A path that cannot be written refuses the file.
    front.takeQuestions = true;
    const uint32_t refused = Offer("notes.txt", "##action=ftp", "another");
    // The folder does not exist, so the file cannot be opened for writing. That shows when the
    // answer is given, before data is sent.
    front.ContinueWithDownload(folder.Path("no/such/folder/x.txt"), true, refused);
    EXPECT_FALSE(Waiting());
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Canceling download: unable to write to "));
    const uint32_t declined = Offer("notes.txt", "##action=ftp", "one more");
    // A no counts even though a path comes with it: the file at that path must keep its earlier
    // contents.
    front.ContinueWithDownload(kept, false, declined);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(ReadWholeFile(kept), "a note");
}

TEST_F(LinkOffers, AFileToSaveIsProposedUnderAPlainNameAndReplacesAFileOnlyOnAYes) {
    // The last part of the path is taken, with a backslash dividing as a slash does; then control
    // characters, leading dots and unseen spaces are dropped. So "..\settings\..rc" becomes "..rc"
    // and then "rc". In the name with a tab and a delete character these stand between the dots,
    // so both kinds must go together. If nothing is left, as with "../..", the name is "download".
    const struct {
        std::string_view offered, proposed;
    } names[] = {{".profile", "profile"},
                 {"..\\settings\\..rc", "rc"},
                 {"../..", "download"},
                 {"a/b/notes", "notes"},
                 {"\033[2J\033]0;PWN\ax\nrm -rf ~.txt", "[2J]0;PWNxrm -rf ~.txt"},
                 {"\t.\x7f.hidden", "hidden"},
                 {"a\u009b31mb", "a31mb"},
                 {"\r\n", "download"},
                 // Markup is no part of a name: what is offered is what is proposed.
                 {"&lt;x&gt;.txt", "&lt;x&gt;.txt"},
                 {"a&#47;b.txt", "a&#47;b.txt"},
                 {"notes<x>.txt", "notes<x>.txt"},
                 // Spaces that nobody sees begin and end no name.
                 {"   ", "download"},
                 {" \u00A0notes.txt \u3000", "notes.txt"},
                 {" . .profile", "profile"},
                 // What turns a name around or hides in it is left out.
                 {"report\u202Etxt.sh", "reporttxt.sh"},
                 {"a\u200Bb\uFEFF\u2028c\u2067.txt", "abc.txt"},
                 // A name in ANSI is written as the UTF-8 of what it reads.
                 {"caf\xE9.txt", "caf\u00E9.txt"}};
    for (const auto& [offered, proposed] : names) EXPECT_EQ(ProposedDownloadName(offered), proposed) << offered;

    // A name longer than a folder holds is cut where a character begins, and keeps its extension.
    const std::string longName = std::string(300, 'n') + ".txt";
    // The limit is 255 bytes: 251 letters and the 4 bytes of ".txt".
    EXPECT_EQ(ProposedDownloadName(longName), std::string(251, 'n') + ".txt");
    std::string letters;
    for (int i = 0; i < 200; ++i) letters += "\u00E9";
    // Each letter takes two bytes. Of the 251 bytes that ".txt" leaves, 250 can be used without
    // splitting a letter, which makes 254 in all. With the "x" in front, in the next check, the
    // same 250 bytes fill the 255 exactly.
    EXPECT_EQ(ProposedDownloadName(letters + ".txt"), letters.substr(0, 250) + ".txt");
    EXPECT_EQ(ProposedDownloadName("x" + letters + ".txt"), "x" + letters.substr(0, 250) + ".txt");
    // An extension too long to be kept is cut like the rest of the name: 2 bytes and 253 more.
    EXPECT_EQ(ProposedDownloadName("x." + std::string(10'000, 'e')), "x." + std::string(253, 'e'));

    core().options.queryFiles = true;
    const std::string kept = folder.Path("kept.txt");
    for (const auto& [answer, contents] : {std::pair("no", "mine"), std::pair("yes", "the world's")}) {
        // Put back for each answer, so that the second round does not see what the first one left.
        ASSERT_TRUE(WriteWholeFile(kept, "mine"));
        const uint32_t crc = Offer(".profile", "##action=ftp", "the world's");
        EXPECT_EQ(front.GetDefaultPromptText(), "profile");
        // A path with a file on it leads to a second question, and nothing is fetched until that
        // is answered too.
        front.ParseUserCommand(kept);
        EXPECT_THAT(front.prompts.back(), HasSubstr(StrCat("Replace ", kept, "?")));
        EXPECT_FALSE(Waiting());
        front.ParseUserCommand(answer);
        // After a no the offer is gone and there is nothing to send data to. After a yes the data
        // replaces "mine".
        if (Waiting()) Send(crc, "the world's");
        EXPECT_EQ(ReadWholeFile(kept), contents) << answer;
    }
}

TEST_F(LinkOffers, TheQuestionAboutAFileReadsAsTheNameThatIsWritten) {
    core().options.queryFiles = true;
    // The prompt is read as markup, so "&" and "<" are written as entities in it: an offered
    // "&lt;" is shown as "&amp;lt;", which the player reads as the "&lt;" that will be in the
    // file's name.
    const struct {
        std::string_view offered, shown;
    } names[] = {
        {"&lt;x&gt;.txt", "Download &amp;lt;x&amp;gt;.txt (6 bytes)"},
        {"notes<x>.txt", "Download notes&lt;x&gt;.txt (6 bytes)"},
        // Cut to 70 bytes where a character begins: the last of the 35th "é" would be the 71st.
        {"x\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\u00E9\u00E9\u00E9.txt",
         "Download x\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\u00E9\u00E9\u00E9 (6 bytes)"},
    };
    for (const auto& [offered, shown] : names) {
        const uint32_t crc = Offer(offered, "##action=ftp", "a note");
        EXPECT_THAT(front.prompts.back(), HasSubstr(shown)) << offered;
        // The default is the name as it is written.
        EXPECT_EQ(front.GetDefaultPromptText(), offered);
        const std::string kept = folder.Path(ProposedDownloadName(offered));
        // The path is typed with its "&" and "<" as they are, and the file must appear under just
        // these characters.
        front.ParseUserCommand(kept);
        // The same contents are offered in each round and still have to be fetched, so saving a
        // file this way does not settle a later offer of the same data.
        ASSERT_TRUE(Waiting()) << offered;
        Send(crc, "a note");
        EXPECT_EQ(ReadWholeFile(kept), "a note") << offered;
    }

    // What the player is told of a file that cannot be written reads as its path.
    Offer("a<b>.txt", "##action=ftp", "another");
    // The folders do not exist, so writing fails as soon as the path is given. The brackets must
    // come out as entities in the console's text, or they would be taken for tags and vanish from
    // the path.
    front.ParseUserCommand(folder.Path("no/such/<folder>/a<b>.txt"));
    EXPECT_FALSE(Waiting());
    EXPECT_THAT(front.ConsoleText(),
                HasSubstr("unable to write to " + folder.Path("no/such/&lt;folder&gt;/a&lt;b&gt;.txt")));
}

TEST_F(LinkOffers, TheWorldsSavefileIsKeptForTheKeyAndAnEmptyOneDeletesIt) {
    // Savefiles are kept for a key, so one has to be open before ClientSavefilePath is asked for a
    // path.
    const std::optional<uint16_t> key =
        core().keys.AddKeyText("BEGIN KEY Ada\n" + KeyData::Guest().Encode() + "\nEND KEY\n");
    ASSERT_TRUE(key && core().keys.OpenEntry(*key));
    core().connection.worldValue = 77;
    const std::optional<std::string> path = ClientSavefilePath(core());
    ASSERT_TRUE(path);
    // Empty parameters make this a savefile, which is taken without a question. Where it is
    // written follows from the key and the world.
    const uint32_t crc = Offer("77.sav", "", "saved state");
    ASSERT_TRUE(Waiting());
    Send(crc, "saved state");
    EXPECT_EQ(ReadWholeFile(*path), "saved state");

    // The offer has no data and is complete with its one packet, so the file is deleted without a
    // Send.
    Offer("77.sav", "", "");
    EXPECT_FALSE(IsFile(*path));

    // A savefile where a folder stands cannot be written.
    ASSERT_TRUE(CreatePathTo(*path + "/inside"));
    // The folder could take this path only because the empty offer had deleted the file there.
    const uint32_t blocked = Offer("77.sav", "", "more state");
    Send(blocked, "more state");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Failed to save client-side savefile\n"));
}

TEST_F(LinkOffers, AWorldThatRenamesItselfKeepsOnlyTheLastFewSavefilesOfItsPlace) {
    const std::optional<uint16_t> key =
        core().keys.AddKeyText("BEGIN KEY Ada\n" + KeyData::Guest().Encode() + "\nEND KEY\n");
    ASSERT_TRUE(key && core().keys.OpenEntry(*key));
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        // No hub id is set, so the name decides the savefile, and each round gets a new one. The
        // place follows from how the world was reached and stays the same.
        core().connection.worldName = StrFormat("grow%d", i);
        paths.push_back(*ClientSavefilePath(core()));
        const std::string data = StrFormat("state %d", i);
        // Offer runs first, as its result is the CRC that Send needs.
        Send(Offer("grow.sav", "", data), data);
        ASSERT_EQ(ReadWholeFile(paths.back()), data);
    }
    const std::string place = paths.front().substr(0, paths.front().find_last_of('/'));
    EXPECT_EQ(platform::ListFolder(place).size(), kKeptSavefilesInPlace);
    // The newest kKeptSavefilesInPlace files stay: with a limit of 5 these would be 15 to 19. The
    // sum on the left avoids subtracting the limit from 20, which would wrap around in unsigned
    // numbers if it were larger.
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(IsFile(paths[i]), i + kKeptSavefilesInPlace >= 20) << i;

    // One larger than a savefile may be is not written, and the one that it would replace stays.
    const std::string big(kLargestSavefile + 1, 'x');
    // One byte over the limit. The world's name is still the last one of the loop, so the file at
    // stake is the one that holds "state 19".
    Send(Offer("grow.sav", "", big), big);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Failed to save client-side savefile\n"));
    EXPECT_EQ(ReadWholeFile(paths.back()), "state 19");

    // Nor is one that the cache holds already, whatever size the offer claims for it.
    ASSERT_NE(core().resources.MainCache().FindByCrc(Crc32Update(kCrc32Start, big)), nullptr);
    // The CRC is that of the large data, so the cache supplies the file and no download begins.
    // The size that counts is the one found there and not the claimed 8 bytes, as the message with
    // the real size shows.
    Offer("grow.sav", "", big, 8);
    EXPECT_FALSE(Waiting());
    // The length of "state 19": the earlier savefile is untouched.
    EXPECT_EQ(FileSize(paths.back()), 8u);
    EXPECT_THAT(front.ConsoleText(), HasSubstr(StrCat("The world's savefile holds ", std::to_string(big.size()))));
}

}  // namespace
}  // namespace orvak::client
