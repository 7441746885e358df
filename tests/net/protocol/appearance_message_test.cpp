#include <gmock/gmock.h>

#include "net/protocol/appearance_message.h"

namespace orvak {
namespace {

using namespace testing;
using to_client::AppearanceDefinition;
using to_client::AppearanceExtra;

constexpr FilterRecordFormat kNewest{515, 1613};

FilterBase Rays() {
    FilterBase rays;
    rays.type = FilterKind::kRays;
    rays.tag = 1;
    rays.mask = {FilterArg::kSize, FilterArg::kRepeat, FilterArg::kFalloff, FilterArg::kFactor};
    rays.size = 16;
    rays.repeat = 2;
    rays.falloff = 0.5f;
    rays.factor = 3;
    return rays;
}

AppearanceDefinition Everything(FilterRecordFormat peer) {
    FilterBase blur;
    blur.type = FilterKind::kBlur;
    blur.tag = 1;
    blur.mask = FilterArg::kSize;
    blur.size = 2;
    return {
        .peer = peer,
        .id = 7,
        .name = "lamp",
        .icon = 3,
        .iconState = "lit",
        .maptext = "hi",
        .maptextWidth = 32,
        .maptextHeight = 32,
        .maptextX = -4,
        .dir = 4,
        .flags = 0x1'0000'0005,
        .pointers = {{{2, 9}, {5}, {}}},
        .verbs = {{1}, {0x10002}},
        .overlays = {8, 9},
        .layer = 4,
        .infraLuminosity = 1,
        .pixelX = 3,
        .pixelW = 5,
        .pixelZ = -2,
        .glideSize = 4.5f,
        .transform = std::array<float, 6>{2, 0, 0, 0, 2, 0},
        .color = 0x80FF0000,
        .blendMode = 2,
        .plane = 3,
        .colorMatrix = ColorMatrix{},
        .filters = std::vector{blur, FilterBase(), Rays()},
        .renderSource = "*glow",
        .visFlags = 1,
    };
}

/// The texts of what was read point into `body`.
struct Heard {
    std::vector<uint8_t> body;
    AppearanceDefinition definition;
};

Heard RoundTrip(const AppearanceDefinition& sent, WireFormat format = {}) {
    Heard heard{EncodeMessage(sent, format).body, {}};
    heard.definition = DecodeMessage(heard.body, format, AppearanceDefinition{.peer = sent.peer}).value();
    return heard;
}

TEST(AppearanceMessage, EachFieldComesBackForTheNewestClients) {
    const AppearanceDefinition sent = Everything(kNewest);
    const Heard heard = RoundTrip(sent, {.wideVerbIds = true});
    const AppearanceDefinition& read = heard.definition;
    EXPECT_EQ(std::tuple(read.id, read.name, read.icon, read.iconState, read.maptext, read.maptextX, read.dir),
              std::tuple(7, "lamp", 3, "lit", "hi", -4, 4));
    EXPECT_EQ(read.flags, sent.flags);
    EXPECT_EQ(read.pointers, sent.pointers);
    EXPECT_THAT(read.verbs, ElementsAre(VerbNumber{1}, VerbNumber{0x10002}));
    EXPECT_THAT(read.overlays, ElementsAre(8, 9));
    EXPECT_EQ(std::tuple(read.layer, read.infraLuminosity, read.pixelX, read.pixelW, read.pixelZ, read.glideSize),
              std::tuple(4, 1, 3, 5, -2, 4.5f));
    EXPECT_EQ(read.transform, sent.transform);
    EXPECT_EQ(std::tuple(read.color, read.blendMode, read.plane, read.renderSource, read.visFlags),
              std::tuple(0x80FF0000, 2, 3, "*glow", 1));
    EXPECT_EQ(read.colorMatrix, ColorMatrix{});
    // The filter that is gone is dropped by the reader, and the next is read after its one byte.
    ASSERT_TRUE(read.filters);
    ASSERT_THAT(*read.filters, SizeIs(2));
    EXPECT_EQ(read.filters->at(0).Compare(sent.filters->at(0)), 0);
    EXPECT_EQ(read.filters->at(1).Compare(Rays()), 0);
}

TEST(AppearanceMessage, TheClientsVersionDecidesWhichFieldsItGets) {
    using enum AppearanceExtra;
    const struct {
        uint32_t version;
        uint32_t extras;
        bool hasMaptext;
        bool hasMaptextOffsets;
        int16_t pixelW;
        float glideSize;
    } kCases[] = {
        {454, 0x19, false, false, 0, 4},   {455, 0x19, false, false, 0, 4},    {493, 0x19, false, false, 0, 4},
        {494, 0x19, true, false, 0, 4},    {500, 0x79, true, false, 0, 4},     {501, 0x179, true, false, 0, 4},
        {508, 0x179, true, true, 0, 4},    {509, 0x779, true, true, 0, 4.5f},  {511, 0x779, true, true, 5, 4.5f},
        {512, 0xF79, true, true, 5, 4.5f}, {513, 0x3F79, true, true, 5, 4.5f}, {514, 0x7F79, true, true, 5, 4.5f},
    };
    for (const auto& test : kCases) {
        const AppearanceDefinition sent = Everything({test.version, 1613});
        EXPECT_EQ(sent.ExtrasToSend().Bits(), test.extras) << test.version;
        const Heard heard = RoundTrip(sent);
        const AppearanceDefinition& read = heard.definition;
        EXPECT_EQ(read.maptext.empty(), !test.hasMaptext) << test.version;
        EXPECT_EQ(read.maptextX, test.hasMaptextOffsets ? -4 : 0) << test.version;
        // The oldest take two offsets of a byte each, and no pixel_z.
        const int16_t pixelZ = test.version >= 455 ? -2 : 0;
        EXPECT_EQ(std::tuple(read.pixelX, read.pixelW, read.pixelZ), std::tuple(3, test.pixelW, pixelZ))
            << test.version;
        EXPECT_EQ(read.glideSize, test.glideSize) << test.version;
        EXPECT_EQ(read.flags >> 32, test.version >= 514 ? 1u : 0u) << test.version;
    }
}

TEST(AppearanceMessage, ShortExtrasTakeOneByteAndLongOnesFourMarkedBytes) {
    AppearanceDefinition plain{.peer = kNewest, .luminosity = 3};
    const auto tail = [](const AppearanceDefinition& definition, size_t length) {
        const std::vector<uint8_t> body = EncodeMessage(definition).body;
        return std::vector<uint8_t>(body.end() - static_cast<ptrdiff_t>(length), body.end());
    };
    EXPECT_THAT(tail(plain, 2), ElementsAre(0x02, 3));

    plain.visFlags = 0x10;
    EXPECT_THAT(tail(plain, 7), ElementsAre(0x82, 0x20, 0, 0, 3, 0x10, 0));
    EXPECT_EQ(RoundTrip(plain).definition.visFlags, 0x10);

    // The plane that the first clients to know of planes took for none is not sent to them.
    const AppearanceDefinition floating{.peer = {509, 0}, .plane = -32767};
    EXPECT_FALSE(floating.ExtrasToSend().Has(AppearanceExtra::kPlane));
    const AppearanceDefinition later{.peer = {510, 0}, .plane = -32767};
    EXPECT_TRUE(later.ExtrasToSend().Has(AppearanceExtra::kPlane));
}

TEST(AppearanceMessage, ADefinitionCutShortKeepsWhatArrivedBeforeTheCut) {
    const Message message = EncodeMessage(Everything(kNewest), {.wideVerbIds = true});
    const auto cut = [&](size_t length) {
        return DecodeWhatArrived(ByteView(message.body).first(length), {.wideVerbIds = true},
                                 AppearanceDefinition{.peer = kNewest});
    };
    // A strict reader refuses any cut but one at the optional fields' boundaries.
    EXPECT_FALSE(DecodeMessage(ByteView(message.body).first(40), {}, AppearanceDefinition{.peer = kNewest}));

    const std::optional<AppearanceDefinition> name = cut(7);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::tuple(name->id, name->name, name->color), std::tuple(7, "", to_client::kNoColor));

    // Cut inside the second verb id: the first is kept, and nothing after it is read.
    const size_t firstVerbEnd = 4 + 5 + 1 + 4 + 4 + 1 + 3 + 2 + 2 + 2 + 2 + 1 + 4 + (1 + 4) + 1 + 1 + 4 + 2 + 4;
    const std::optional<AppearanceDefinition> verbs = cut(firstVerbEnd + 2);
    ASSERT_TRUE(verbs);
    EXPECT_EQ(verbs->maptext, "hi");
    EXPECT_THAT(verbs->verbs, ElementsAre(VerbNumber{1}));
    EXPECT_THAT(verbs->overlays, IsEmpty());
    EXPECT_EQ(verbs->layer, 0);

    const std::optional<AppearanceDefinition> last = cut(message.body.size() - 1);
    ASSERT_TRUE(last);
    // The high word of the flags comes last.
    EXPECT_EQ(std::tuple(last->color, last->renderSource, last->visFlags, last->flags),
              std::tuple(0x80FF0000, std::string_view("*glow"), 1, 5u));

    // An id that no table can hold is refused however the body ends.
    std::vector<uint8_t> huge = message.body;
    huge[3] = 0x7F;
    EXPECT_FALSE(DecodeWhatArrived(huge, {.wideVerbIds = true}, AppearanceDefinition{.peer = kNewest}));
}

TEST(FilterRecords, OlderLinksGetFewerFieldsAndNoMaskBitsForThem) {
    const struct {
        FilterRecordFormat format;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        // Kind, tag, mask, size, repeat, falloff, factor.
        {{515, 1613}, {12, 1, 0xC1, 0x18, 0, 0, 0, 0, 0x80, 0x41, 0, 0, 0, 0x40, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x40}},
        // Without the tag, and with only the size that this version knows of.
        {{512, 1400}, {12, 0x01, 0, 0, 0x80, 0x41}},
    };
    for (const auto& test : kCases) {
        MessageWriter writer(WireFormat{});
        FilterRecord{Rays(), test.format}.Layout(writer);
        EXPECT_EQ(writer.Take(), test.bytes) << test.format.version;

        const FilterBase earlier = Rays();
        MessageReader reader(test.bytes, WireFormat{});
        FilterRecord read{.format = test.format, .earlier = std::span(&earlier, 1)};
        read.Layout(reader);
        ASSERT_TRUE(reader.Ok());
        EXPECT_EQ(read.filter.size, 16);
        // A reader that is not told the tag counts the filters of the same kind before it.
        EXPECT_EQ(read.filter.tag, test.format.build >= 1473 ? 1 : 2);
    }
}

TEST(FilterRecords, TextsMatricesAndTransformsComeBack) {
    FilterBase layer;
    layer.type = FilterKind::kLayer;
    layer.tag = 2;
    layer.mask = {FilterArg::kRenderSource, FilterArg::kColorMatrix, FilterArg::kTransform, FilterArg::kIcon};
    layer.renderSource = "*map";
    ColorMatrix gray;
    gray.At(ColorMatrix::kRed, 1) = 0.5f;
    layer.colorMatrix = SharedColorMatrix(gray);
    layer.transform = Matrix2D{1, 0, 4, 0, 1, 2};
    layer.icon = 12;

    for (const bool hasTransform : {true, false}) {
        if (!hasTransform) layer.transform.reset();
        MessageWriter writer(WireFormat{});
        FilterRecord{layer, kNewest}.Layout(writer);
        const std::vector<uint8_t> bytes = writer.Take();
        MessageReader reader(bytes, WireFormat{});
        FilterRecord read{.format = kNewest};
        read.Layout(reader);
        ASSERT_TRUE(reader.Ok());
        EXPECT_EQ(read.filter.Compare(layer), 0) << hasTransform;
        EXPECT_EQ(read.filter.renderSource, "*map");
        EXPECT_EQ(read.filter.transform.has_value(), hasTransform);
    }
}

TEST(AppearanceMessage, AGoneAppearanceIsNamedByItsKind) {
    const Message gone = EncodeMessage(to_client::AppearanceGone{0x1234});
    EXPECT_EQ(gone.type, MessageType::kLookChanged);
    EXPECT_THAT(gone.body, ElementsAre(58, 0x34, 0x12, 0, 0));
    const std::vector<uint8_t> mob{3, 1, 0, 0, 0};
    EXPECT_FALSE(DecodeMessage<to_client::AppearanceGone>(mob));
}

}  // namespace
}  // namespace orvak

namespace orvak {
namespace {

/// A definition as a server with 16-bit ids, below the version of full flag words, writes it: the flag word is one
/// byte and no mouse pointers follow.
TEST(AppearanceDefinition, ReadsTheNarrowIdsAndTheFlagByteOfOldServers) {
    const std::vector<uint8_t> body = {
        0x07, 0x00, 'a',  0,    0,  // id, name, suffix
        0x03, 0x00, 0,    0,        // icon, icon state, text
        0x02, 0x45,                 // dir, the flag byte
        0xFF, 0xFF,                 // the id before the verbs
        0x01, 0x00, 0x04, 0x00,     // one verb
        0x01, 0x00, 0x09, 0x00,     // one overlay
    };
    const WireFormat narrow{.wideRecordIds = false};
    const std::optional<to_client::AppearanceDefinition> definition =
        DecodeMessage(body, narrow, to_client::AppearanceDefinition{.peer = {.version = 305, .build = 0}});
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->id, 7u);
    EXPECT_EQ(definition->name, "a");
    EXPECT_EQ(definition->icon, 3u);
    EXPECT_EQ(definition->flags, 0x45u);
    EXPECT_EQ(definition->spareId, 0xFFFFu);
    ASSERT_EQ(definition->verbs.size(), 1u);
    EXPECT_EQ(definition->verbs[0].id, 4u);
    EXPECT_EQ(definition->overlays, std::vector<uint32_t>{9});

    // The writer goes on with the fields that this reader found missing.
    const Message again = EncodeMessage(*definition, narrow);
    ASSERT_GE(again.body.size(), body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), again.body.begin()));
}

}  // namespace
}  // namespace orvak
