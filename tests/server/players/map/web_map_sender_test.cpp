#include "server/players/map/web_map_sender.h"

#include <algorithm>
#include <set>

#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/hosted_world.h"
#include "utils/bytes/byte_reader.h"

namespace orvak::test {
namespace {

using testing::Contains;
using testing::Not;

// The script counts tiles from 1 and the messages from 0, so the mob placed at 10,10 is read back
// at 9,9. The thing stands one tile east of it, inside the view of 3, and "far" takes the mob
// where it no longer sees that thing.
constexpr std::string_view kWorld = R"(
/world/maxx = 30
/world/maxy = 30
/world/view = 3
/turf/icon_state = "floor"
/turf/stone/icon_state = "stone"
/area/icon_state = "room"
/area/nook/icon_state = "nook"
/obj/thing/icon_state = "thing"
/mob/icon_state = "player"
/mob/verb/wave()
/obj/thing/verb/poke()
	set src in view()
/mob/Login()
	..()
	loc = locate(10, 10, 1)
	new /obj/thing(locate(11, 10, 1))
/client/Command(line)
	switch(line)
		if("east") mob.Move(get_step(mob, EAST), EAST)
		if("far") mob.loc = locate(25, 25, 1)
		if("pave") new /turf/stone(locate(26, 25, 1))
		if("grow") world.maxx = 40
		if("nook") { var/area/nook/a = new; a.contents += locate(10, 11, 1) }
)";

// Numbers below 0x8000 take one word. Above that the top bit of the first word is only a flag: its
// other 15 bits are the low part, and a second word gives the bits from 15 up. The words 0x8005
// and 0x0001 thus give 5 + 32768 = 32773.
uint32_t ReadCompact(ByteReader& reader) {
    const uint16_t low = reader.ReadU16();
    return low & 0x8000 ? (low & 0x7FFFu) | uint32_t{reader.ReadU16()} << 15 : low;
}

/// An entry of the object section of message 251.
struct ObjEntry {
    // Its bits say which optional fields follow, so the location and the appearance keep their
    // defaults unless bits 4 and 8 are set.
    uint16_t kind = 0;
    uint32_t ref = 0;
    uint32_t location = 0;
    uint32_t appearance = kNoId;
};

/// Message 251 as a page script reads it.
struct ViewReading {
    uint8_t bits = 0;
    int16_t centreX = 0;
    int16_t centreY = 0;
    std::vector<ObjEntry> entries;
};

// Optional parts carry no length, so each must be stepped over by its exact size and in this
// order; one byte too few or too many shifts every later field. The check for the end of the body
// at the bottom catches such a slip.
ViewReading ReadView(ByteView body) {
    ByteReader reader(body);
    ViewReading view;
    view.bits = reader.ReadU8();
    if (view.bits & 2) {
        reader.ReadU16();
        view.centreX = static_cast<int16_t>(reader.ReadU16());
        reader.ReadU16();
        view.centreY = static_cast<int16_t>(reader.ReadU16());
        reader.Skip(1 + 4 + 4 + 2 + 2);
    }
    if (view.bits & 0x20) reader.ReadU8();
    if (view.bits & 0x40) {
        // The eye, as a value: a mob is its tag, its reference and its appearance.
        EXPECT_EQ(reader.ReadU8(), 2);
        reader.ReadU32();
        ReadCompact(reader);
    }
    if (view.bits & 0x80) {
        const uint8_t extras = reader.ReadU8();
        // Each set bit adds its own size: extras of 0x15 skip 1 + 4 + 4 = 9 bytes.
        reader.Skip((extras & 1) + (extras >> 1 & 1) + (extras & 4 ? 4 : 0) + (extras & 0x10 ? 4 : 0) +
                    (extras & 0x20 ? 8 : 0));
    }
    const uint16_t count = reader.ReadU16();
    for (uint16_t index = 0; index < count; ++index) {
        ObjEntry entry;
        entry.kind = reader.ReadU16();
        entry.ref = reader.ReadU32();
        if (entry.kind & 4) entry.location = reader.ReadU32();
        if (entry.kind & 8) entry.appearance = ReadCompact(reader);
        reader.Skip((entry.kind & 0x10 ? 8 : 0) + (entry.kind & 0x20 ? 8 : 0) + (entry.kind & 0x40 ? 8 : 0) +
                    (entry.kind & 0x80 ? 1 : 0));
        // The length of the list is read while the argument is worked out, and four bytes for each
        // item are skipped after it.
        if (entry.kind & 0x100) reader.Skip(4u * reader.ReadU16());
        view.entries.push_back(entry);
    }
    EXPECT_TRUE(reader.AtEnd() && reader.Ok());
    return view;
}

// Puts the tag in the top byte above the datum, the form that entries use for references and
// locations, so that the two compare directly. This needs a datum that fits in 24 bits.
uint32_t Packed(Value value) {
    return uint32_t{static_cast<uint8_t>(value.tag)} << 24 | value.datum;
}

class WebMapSender : public HostedWorld {
protected:
    void SetUp() override {
        host.Start(kWorld);
        ada.LogIn("Ada");
        // The kind is set after the login, and the login's messages are dropped, so the first pass
        // in a test starts with an empty list.
        ada.Client().kindBits.Set(server::ConnectionKind::kWeb);
        ada.messages.clear();
    }

    /// The messages of one pass after the line is typed.
    std::vector<Message> After(std::string_view line = "") {
        // Clearing first limits the result to this pass, and the result is a copy because the next
        // call clears the list again.
        ada.messages.clear();
        if (!line.empty()) ada.Type(line);
        Tick();
        return {ada.messages.begin(), ada.messages.end()};
    }

    static std::vector<Message> OfType(const std::vector<Message>& messages, MessageType type) {
        std::vector<Message> found;
        std::ranges::copy_if(messages, std::back_inserter(found), [&](const Message& m) { return m.type == type; });
        return found;
    }

    /// Fails for an appearance that a view names before its definition came, and for one defined twice.
    void ExpectEachDefinedOnceAndFirst(const std::vector<Message>& messages) {
        for (const Message& message : messages) {
            if (message.type == MessageType::kWebAppearance) {
                ByteReader reader(message.body);
                EXPECT_TRUE(defined.insert(ReadCompact(reader)).second) << "defined twice";
            }
            if (message.type != MessageType::kWebView) continue;
            for (const ObjEntry& entry : ReadView(message.body).entries) {
                if (entry.appearance != kNoId) {
                    EXPECT_TRUE(defined.contains(entry.appearance));
                }
            }
        }
    }

    Value Mob() const { return ada.Client().mob.Get(); }

    StandInPlayer ada;
    // Never cleared within a test, so a look that was defined in one pass may be named in a later
    // one, and defining it again fails.
    std::set<uint32_t> defined;
};

TEST_F(WebMapSender, AStepSendsTheMobsEntryAndEachAppearanceOnce) {
    const std::vector<Message> first = After();
    ASSERT_EQ(OfType(first, MessageType::kWebViewRect).size(), 1u);
    const std::vector<Message> views = OfType(first, MessageType::kWebView);
    ASSERT_EQ(views.size(), 1u);
    const ViewReading view = ReadView(views[0].body);
    EXPECT_EQ(std::tuple(view.centreX, view.centreY), std::tuple(9, 9));
    // An entry that is missing comes back with all kind bits set, which makes the masked checks
    // fail: 0xFFFF & 0xF is 15, not 13, and 0xFFFF & 0x7 is 7, not 6.
    const auto entryOf = [](const ViewReading& reading, Value value) {
        const auto found = std::ranges::find(reading.entries, Packed(value), &ObjEntry::ref);
        return found == reading.entries.end() ? ObjEntry{.kind = 0xFFFF} : *found;
    };
    // New behind its id, with where it is and how it looks; the thing beside it too.
    const ObjEntry mob = entryOf(view, Mob());
    EXPECT_EQ(mob.kind & 0xF, 1 | 4 | 8);
    EXPECT_EQ(mob.location, Packed(server::GetValueLoc(Mob())));
    EXPECT_EQ(view.entries.size(), 2u);
    ExpectEachDefinedOnceAndFirst(first);
    // The verbs of what it sees: the mob's wave and the thing's poke.
    EXPECT_EQ(OfType(first, MessageType::kWebVerbMenu).size(), 1u);

    // Nothing changed, nothing is sent.
    const std::vector<Message> quiet = After();
    EXPECT_TRUE(OfType(quiet, MessageType::kWebView).empty());
    EXPECT_TRUE(OfType(quiet, MessageType::kWebViewRect).empty());

    // A step inside the cells sent moves the mob's entry; it turns east once, and the second step needs no new look.
    for (int step = 0; step < 2; ++step) {
        const std::vector<Message> moved = After("east");
        EXPECT_TRUE(OfType(moved, MessageType::kWebViewRect).empty());
        const ObjEntry entry = entryOf(ReadView(OfType(moved, MessageType::kWebView).at(0).body), Mob());
        // A known entry has bit 2 in place of bit 1. Bit 8 is left out of the mask because the
        // turn in the first step changes the look as well.
        EXPECT_EQ(entry.kind & 0x7, 2 | 4);
        ExpectEachDefinedOnceAndFirst(moved);
        if (step == 1) {
            EXPECT_TRUE(OfType(moved, MessageType::kWebAppearance).empty());
        }
    }
}

TEST_F(WebMapSender, TheCellsFollowAViewThatLeavesThemAndAChangedTurfIsSentAlone) {
    After();
    const std::vector<Message> far = After("far");
    const std::vector<Message> boxes = OfType(far, MessageType::kWebViewRect);
    ASSERT_EQ(boxes.size(), 1u);
    // Both boxes: the old one, and the new one at the map's corner, 17 cells each way.
    ByteReader box(boxes[0].body);
    EXPECT_NE(box.ReadU32(), 0u);
    box.Skip(4);
    const uint32_t corner = box.ReadU32();
    EXPECT_EQ(corner >> 24, static_cast<uint32_t>(ValueTag::kTurf));
    // The order in which the two reads happen is not fixed by the language, which does no harm
    // here since both must be 17.
    EXPECT_EQ(std::tuple(box.ReadU16(), box.ReadU16()), std::tuple(17, 17));
    // The thing left the view, and the object section says so.
    const ViewReading view = ReadView(OfType(far, MessageType::kWebView).at(0).body);
    EXPECT_THAT(view.entries, Contains(testing::Field(&ObjEntry::kind, 0)));

    const std::vector<Message> paved = After("pave");
    const std::vector<Message> cells = OfType(paved, MessageType::kWebCells);
    ASSERT_EQ(cells.size(), 1u);
    ByteReader changed(cells[0].body);
    EXPECT_EQ(changed.ReadU8(), 1);
    EXPECT_EQ(changed.ReadU16(), 1);
    // The script's tile 26,25,1 is 25,24,0 when counted from 0.
    EXPECT_EQ(ReadCompact(changed), server::world.map.extent.IdOf({25, 24, 0}));
    EXPECT_TRUE(OfType(paved, MessageType::kWebViewRect).empty());

    // On a map of another size the cells go again, as if none had been sent.
    const std::vector<Message> grown = After("grow");
    const std::vector<Message> anew = OfType(grown, MessageType::kWebViewRect);
    ASSERT_EQ(anew.size(), 1u);
    ByteReader again(anew[0].body);
    EXPECT_EQ(again.ReadU32(), 0u);
}

TEST_F(WebMapSender, AnAreaThatLeavesTheViewIsLetGoAndTheBrowserToldSo) {
    After();
    After("nook");
    const std::vector<Message> far = OfType(After("far"), MessageType::kAreaAppearance);
    ASSERT_EQ(far.size(), 1u);
    ByteReader areas(far[0].body);
    const uint16_t changed = areas.ReadU16();
    // Each changed area takes two compact numbers, so twice the count is read to reach the list of
    // those that left.
    for (uint16_t entry = 0; entry < 2 * changed; ++entry) ReadCompact(areas);
    ASSERT_EQ(areas.ReadU16(), 1u);
    const uint32_t left = ReadCompact(areas);
    // The tile still belongs to the nook in the world; only the browser's knowledge of the area
    // ends.
    EXPECT_EQ(left, server::GetTurfCell(server::world.map.extent.IdOf({9, 10, 0}))->area);
    const Value nook{ValueTag::kArea, left};
    EXPECT_FALSE(server::WebStateOf(ada.Client())->areas.Contains(nook));
}

TEST(WebRunLengths, RunsOfThreeOrMoreAreWrittenOnce) {
    const auto written = [](std::vector<uint32_t> ids) {
        NetMsg message(MessageType::kWebCells);
        // The list holds back the run it is in, so Finish must follow the last Add for the end of
        // the input to be written.
        server::RunLengthList list;
        for (const uint32_t id : ids) list.Add(message, id);
        list.Finish(message);
        return std::vector<uint8_t>(message.Body().begin(), message.Body().end());
    };
    // A run is the id, four bytes of 0xFF and its length less 2, so three sevens end in 1. The two
    // nines are too short for a run and are written out.
    EXPECT_EQ(written({7, 7, 7, 9, 9}), (std::vector<uint8_t>{7, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 9, 0, 9, 0}));
    EXPECT_EQ(written({4, 4}), (std::vector<uint8_t>{4, 0, 4, 0}));
    // 300 of one: a run of 256, then a run of the 44 that remain.
    const std::vector<uint8_t> long_run = written(std::vector<uint32_t>(300, 5));
    // The lengths are again less 2: 256 gives 254 and 44 gives 42.
    EXPECT_EQ(long_run, (std::vector<uint8_t>{5, 0, 0xFF, 0xFF, 0xFF, 0xFF, 254, 5, 0, 0xFF, 0xFF, 0xFF, 0xFF, 42}));
}

}  // namespace
}  // namespace orvak::test
