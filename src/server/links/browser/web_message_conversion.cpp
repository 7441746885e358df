/*
 * Rewrites the server's client messages into the form a browser reads. ConvertWebMessage picks a
 * converter by type; true means that `out` holds the message to send, and false that `out` was
 * left as it was. Fields are read in their wire order, and those the browser is not given must
 * still be read past, or all after them would shift. An icon or appearance that a message refers
 * to is sent ahead of it. The skin and offered-file messages have no converted form and are dealt
 * with by what they set off.
 */
#include "server/links/browser/web_message_conversion.h"

#include <algorithm>
#include <cstring>

#include "net/protocol/to_client.h"
#include "server/links/browser/flash_link.h"
#include "server/links/browser/skin_to_page.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/tables/web_images.h"
#include "server/model/world/world.h"
#include "server/players/browser/web_definitions.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/output/client_sending.h"
#include "skin/documents/iface.h"
#include "utils/files/paths.h"
#include "utils/game_text/text_codes.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

// ConvertWebMessage has no rule for these types. 229 is among them because SkinToWebPage already
// builds it in the browser's form. The search is linear, so the order has no effect.
constexpr MessageType kUnchanged[] = {
    MessageType{1},   MessageType{26},  MessageType{30},  MessageType{55},  MessageType{113}, MessageType{118},
    MessageType{121}, MessageType{134}, MessageType{157}, MessageType{206}, MessageType{207}, MessageType{208},
    MessageType{210}, MessageType{211}, MessageType{212}, MessageType{215}, MessageType{221}, MessageType{222},
    MessageType{223}, MessageType{225}, MessageType{229}, MessageType{231}, MessageType{240}, MessageType{242},
    MessageType{243}, MessageType{245}, MessageType{246}, MessageType{247}, MessageType{248}, MessageType{249},
    MessageType{250}, MessageType{251},
};

/// What the settings tell a browser of its player's rights.
enum class PlayerRight : uint8_t { kAdmin = 0x1, kDebug = 0x2 };

/// Files that a browser fetches from the world's web server, and need not be listed.
constexpr std::string_view kFetchedExtensions = ".htm|.html|.css|.txt|.js|.json|.qxf|.qxs";
/// Sounds of worlds before this were played louder as music.
constexpr uint32_t kSoundVolumeSince = 347;
constexpr uint16_t kMusicVolume = 1024;
constexpr size_t kMostSoundAlternatives = 2;

// Writes one group in the layout SkinToWebPage uses for its style groups: the number of groups,
// then a name, a count and that many pairs of name and value.
void PutParameters(NetMsg& out, std::string_view control, const std::vector<IParam>& params) {
    out.PutShort(1);
    out.PutLongString(control);
    out.PutShort(static_cast<uint16_t>(params.size()));
    for (const IParam& param : params) {
        out.PutLongString(param.name.View());
        out.PutLongString(param.value.View());
    }
}

bool ConvertResourceList(NetMsgReader& in, NetMsg& out) {
    RscTable& resources = *world.resources;
    out = NetMsg(MessageType::kResourceList);
    // The count and the total size are known only after the loop, which is why these six bytes are
    // overwritten at the end.
    out.PutShort(0);
    out.PutLong(0);
    uint16_t count = 0;
    uint32_t total = 0;
    // An entry is a four-byte checksum and a type byte, so fewer than five bytes left over are
    // ignored.
    while (in.Remaining() >= 5) {
        const uint32_t crc = in.GetLong();
        auto type = static_cast<RscType>(in.GetByte());
        const InCache<CacheEntry> asked = resources.FindEntryByCrc(crc);
        if (type == RscType::kOther && asked) type = GetRscTypeByExt(asked->name);
        const RscId id = resources.FindId(crc);
        if (id == kNoRscId || crc == 0xFFFFFFFF) continue;
        const bool isMedia =
            type == RscType::kOther || type == RscType::kMusic || type == RscType::kSound || type == RscType::kFont;
        if (isMedia && asked && !asked->name.empty() && ExtCmp(asked->name, kFetchedExtensions)) continue;
        if (!isMedia && !IsPictureRscType(type)) continue;
        const CacheEntry* entry = resources.GetEntry(id);
        if (!entry) continue;
        uint32_t listed = entry->crc;
        uint32_t size = entry->size;
        if (!isMedia) {
            // A browser loads an icon in the form made for it, where that differs.
            const std::optional<uint32_t> converted = ConvertWebIcon(id);
            const InCache<CacheEntry> form = converted ? resources.FindEntryByCrc(*converted) : InCache<CacheEntry>();
            const CacheEntry* made = converted ? resources.FlashCache().FindByCrc(*converted) : nullptr;
            // The made form may lie in the world's resources or in the flash cache. If it is in
            // neither, the original icon stays listed, so checksum and size describe the same
            // file.
            if (form || made) {
                listed = *converted;
                size = form ? form->size : made->size;
            }
        }
        if (listed == 0xFFFFFFFF) continue;
        out.PutLong(listed);
        out.PutString(isMedia ? GetFileExt(entry->name) : "");
        out.PutLong(size);
        total += size;
        ++count;
    }
    std::memcpy(out.MutableBody().data(), &count, sizeof count);
    std::memcpy(out.MutableBody().data() + sizeof count, &total, sizeof total);
    return true;
}

// Reads by position, so the skipped bytes and the first string must be consumed even though
// nothing uses them. The second flag word exists only if the first announces it, and is written
// under the same condition.
bool ConvertClientSettings(ServerClient& client, ByteView body, NetMsg& out) {
    ByteReader in(body);
    const uint8_t click = in.ReadU8();
    const uint8_t doubleClick = in.ReadU8();
    in.Skip(2);
    const uint8_t alternateInput = in.ReadU8();
    in.Skip(7);
    WorldFlags flags = WorldFlags::FromBits(in.ReadU32());
    const bool hasMore = flags.Has(WorldFlag::kHasSecondFlags);
    const uint32_t more = hasMore ? in.ReadU32() : 0;
    in.Skip(4);
    const uint8_t admin = in.ReadU8();
    const uint8_t debug = in.ReadU8();
    in.ReadCString();
    const std::string_view category = in.ReadCString();
    if (alternateInput != 0) {
        // Goes out at once, ahead of the converted settings. `client` is not used after it.
        SendToClient(client, WebControlParameter(":input", "command", "!.alt ").View());
    }
    // The browser reads whether the world has a click or a double click among the flags.
    if (click != 0) flags.Set(WorldFlag::kUsesClick);
    if (doubleClick != 0) flags.Set(WorldFlag::kUsesDblClick);
    Flags<PlayerRight> rights;
    rights.Set(PlayerRight::kAdmin, admin != 0);
    rights.Set(PlayerRight::kDebug, debug != 0);
    out = NetMsg(MessageType::kClientSettings);
    out.PutLong(static_cast<uint32_t>(flags.Bits()));
    if (hasMore) out.PutLong(more);
    out.PutByte(static_cast<uint8_t>(world.header.flags.Bits()));
    out.PutByte(rights.Bits());
    out.PutLongString(category);
    return true;
}

// Form 0 holds text and perhaps an icon at its end, form 2 text and then an icon, and other forms
// an icon alone.
bool ConvertFlick(ServerClient& client, NetMsgReader& in, NetMsg& out) {
    const uint8_t form = in.GetByte();
    std::string text;
    uint32_t icon = kNoId;
    if (form == 0 || form == 2) text = in.GetString();
    if (form != 0) icon = in.GetLong();
    const uint8_t kind = in.GetByte();
    const uint32_t id = in.GetLong();
    if (form == 0 && in.Remaining() >= 4) icon = in.GetLong();
    StripTextCodes(text);
    const ClientId index = client.index;
    // The icon goes first so that the flick does not refer to one the browser lacks. The client
    // may be gone after the send, so it is looked up again by the index copied before, and
    // `client` is not touched.
    if (icon != kNoId && (!SendWebIcon(client, icon) || !GetServerClient(index))) return false;
    constexpr std::pair<uint8_t, ValueTag> kKinds[] = {
        {0, ValueTag::kMob}, {1, ValueTag::kTurf}, {2, ValueTag::kObj}, {4, ValueTag::kArea}, {13, ValueTag::kImage}};
    const auto known = std::find_if(std::begin(kKinds), std::end(kKinds), [&](auto k) { return k.first == kind; });
    const uint32_t tag = known == std::end(kKinds) ? 0 : static_cast<uint32_t>(known->second);
    out = NetMsg(MessageType::kFlick);
    // The tag takes the top byte and the id the lower 24 bits: id 0x01000005 keeps 5. An unlisted
    // kind gives 0 for the whole reference.
    out.PutLong(known == std::end(kKinds) ? 0 : (tag << 24 | (id & 0xFFFFFF)));
    // The value 1 announces an icon and 2 a text, so 3 means that both follow. Text that is empty
    // once its codes are stripped is not announced.
    out.PutByte(static_cast<uint8_t>((icon != kNoId ? 1 : 0) | (text.empty() ? 0 : 2)));
    if (icon != kNoId) out.PutCompactLong(icon);
    if (!text.empty()) out.PutLongString(text);
    return true;
}

// 0xFFFF is passed on as a checksum of all ones without a lookup. An unknown resource gives
// nothing, which makes ConvertSound give up, or skip it if it is an alternative.
std::optional<uint32_t> SoundCrc(uint32_t resource) {
    if (resource == 0xFFFF) return 0xFFFFFFFF;
    const CacheEntry* entry = world.resources->GetEntry(resource);
    return entry ? std::optional(entry->crc) : std::nullopt;
}

std::string_view SoundExtension(uint32_t resource) {
    const CacheEntry* entry = resource == 0xFFFF ? nullptr : world.resources->GetEntry(resource);
    return entry ? GetFileExt(entry->name) : "";
}

bool ConvertSound(NetMsgReader& in, NetMsg& out) {
    enum : uint8_t { kRepeat = 0x01, kPlace = 0x02, kEnvironment = 0x04, kEcho = 0x08, kWide = 0x10, kAlts = 0x20 };
    const uint32_t resource = in.GetLong();
    const std::optional<uint32_t> crc = SoundCrc(resource);
    if (!crc) return false;
    const uint8_t a = in.GetByte(), b = in.GetByte(), c = in.GetByte();
    const uint16_t d = in.GetShort();
    uint8_t flags = in.GetByte();
    uint16_t e = 0;
    uint32_t f = 0;
    uint8_t g = 0, h = 0;
    // The block's last byte is read and dropped; without that the following blocks would be read
    // from one byte too early.
    if (flags & kRepeat) e = in.GetShort(), f = in.GetLong(), g = in.GetByte(), h = in.GetByte(), in.GetByte();
    uint32_t place[4] = {};
    if (flags & kPlace) {
        for (uint32_t& word : place) word = in.GetLong();
    }
    // These blocks are not passed on, but their 72 and 92 bytes must be read past to reach the
    // volume and the alternatives.
    if (flags & kEnvironment) in.GetBytes(72);
    if (flags & kEcho) in.GetBytes(92);
    uint16_t volume = c;
    if (flags & kWide) volume = in.GetShort();
    std::vector<uint32_t> alternatives;
    if (flags & kAlts) {
        const uint8_t count = in.GetByte();
        for (uint8_t index = 0; index < count; ++index) {
            const uint32_t alternative = in.GetLong();
            // Every alternative is read from the message, but only the first two with a known
            // checksum are kept.
            if (alternatives.size() < kMostSoundAlternatives && SoundCrc(alternative))
                alternatives.push_back(alternative);
        }
    }
    // The flags must match what is written below: the two blocks are gone and the volume always
    // takes 16 bits. Flags 0x3F become 0x23.
    flags &= ~(kEnvironment | kEcho | kWide);
    const CacheFile* file = world.resources->GetFile(resource);
    // Below the version limit music gets the fixed volume, even where the message brought its own.
    if (WorldVersion() < kSoundVolumeSince && file && PlainRscType(file->type) == RscType::kMusic) {
        volume = kMusicVolume;
    }
    out = NetMsg(MessageType::kWebSound);
    out.PutLong(*crc);
    out.PutString(SoundExtension(resource));
    out.PutByte(a);
    out.PutByte(b);
    out.PutShort(volume);
    out.PutByte(static_cast<uint8_t>(d));
    out.PutByte(flags);
    if (flags & kRepeat) out.PutByte(static_cast<uint8_t>(e)), out.PutLong(f), out.PutByte(g), out.PutByte(h);
    if (flags & kPlace) {
        for (const uint32_t word : place) out.PutLong(word);
    }
    if (flags & kAlts) {
        out.PutByte(static_cast<uint8_t>(alternatives.size()));
        for (const uint32_t alternative : alternatives) {
            // Has a value, since only alternatives with a checksum were kept.
            out.PutLong(*SoundCrc(alternative));
            out.PutString(SoundExtension(alternative));
        }
    }
    return true;
}

/// The skin's first default output control gives the browser's text its colours.
void SendOutputStyle(ServerClient& client, std::string_view skinText) {
    IFace skin;
    skin.Read(skinText);
    const IOutputElem* output = nullptr;
    for (const std::unique_ptr<IWindow>& window : skin.windows) {
        for (const std::unique_ptr<IWindowElem>& element : window->elements) {
            if (element->type != WindowType::kOutput) continue;
            const auto* candidate = static_cast<const IOutputElem*>(element.get());
            // Takes the first output control until a default one turns up; the two breaks then end
            // the search, so later defaults are not considered.
            if (!output || (candidate->isDefault.value && !output->isDefault.value)) output = candidate;
            if (candidate->isDefault.value) break;
        }
        if (output && output->isDefault.value) break;
    }
    FlashLink* link = BrowserLinkOf(client.index);
    if (!output || !link) return;
    const auto colour = [](IColor color, ColRGBA fallback) {
        // A colour that is not set takes the fallback's red, green and blue but keeps its own
        // alpha.
        if (color.isNone) color.color = {fallback.r, fallback.g, fallback.b, color.color.a}, color.isNone = 0;
        return std::string(color.Format().View());
    };
    std::string sheet =
        StrCat("body {background: ", colour(output->backgroundColor, {255, 255, 255, 255}),
               "; color: ", colour(output->textColor, {0, 0, 0, 255}),
               "}\na:link {color: ", colour(output->linkColor, {0, 0, 255, 255}),
               "; text-decoration: underline}\na:visited{color: ", colour(output->visitedColor, {255, 0, 255, 255}),
               "}\nimg.icon {width: 16px; height: 16px}\n");
    // The order matters: the built-in colours come first, then the scripts' sheet, then the
    // control's own style, because in CSS the later of two equally specific rules wins.
    sheet += link->Printer().ScriptSheet() + "\n";
    sheet += output->style.View();
    // The mode makes the printer keep this sheet as the skin's. It is set back at once, so that a
    // later sheet is not taken for one.
    link->Printer().SetSheetMode(FlashTextPrinter::SheetMode::kSkin);
    link->Printer().SetDefaultStyleSheet(sheet);
    link->Printer().SetSheetMode(FlashTextPrinter::SheetMode::kNone);
}

bool ConvertMissile(ServerClient& client, ByteView body, NetMsg& out) {
    const std::optional<to_client::Missile> missile = DecodeMessage<to_client::Missile>(body);
    if (!missile) return false;
    const ClientId index = client.index;
    // The appearance is sent ahead because the message names it only by its number. The client may
    // be gone after that.
    if (!SendWebAppearance(client, missile->appearance) || !GetServerClient(index)) return false;
    const MapExtent& extent = world.map.extent;
    out = NetMsg(MessageType::kMissile);
    out.PutCompactLong(missile->appearance);
    out.PutCompactLong(extent.IdOf({missile->startX, missile->startY, missile->startZ}));
    out.PutCompactLong(extent.IdOf({missile->endX, missile->endY, missile->endZ}));
    const ValueTag tag = missile->targetKind == to_client::MissileTarget::kMob   ? ValueTag::kMob
                         : missile->targetKind == to_client::MissileTarget::kObj ? ValueTag::kObj
                                                                                 : ValueTag::kNull;
    out.PutByte(static_cast<uint8_t>(tag));
    // A target that is neither mob nor object is tagged as null, and its id is then replaced by 0
    // so that the two agree.
    out.PutCompactLong(tag == ValueTag::kNull ? 0 : missile->target);
    return true;
}

bool ConvertImage(ServerClient& client, MessageView message, NetMsg& out) {
    const std::optional<to_client::ShowImage> image =
        DecodeMessage<to_client::ShowImage>(message.body, WorldWireFormat());
    if (!image) return false;
    const ClientId index = client.index;
    if (!SendWebAppearance(client, image->appearance) || !GetServerClient(index)) return false;
    out = NetMsg(message.type);
    out.PutCompactLong(image->image);
    out.PutCompactLong(image->appearance);
    // The location arrives as a reference in the client's terms and leaves as a packed value. The
    // conversion uses `client`, so it must come after the check above that the client is still
    // there.
    out.PutLong(PackValue(ValueFromClientRef(client, image->loc)));
    return true;
}

}  // namespace

bool PassesToBrowserUnchanged(MessageType type) {
    return std::find(std::begin(kUnchanged), std::end(kUnchanged), type) != std::end(kUnchanged);
}

bool ConvertWebMessage(ServerClient* client, MessageView message, NetMsg& out) {
    if (!client || !client->kindBits.Has(ConnectionKind::kWeb)) return false;
    const NetMsg in(message);
    NetMsgReader reader(in);
    switch (message.type) {
        case MessageType::kResourceList: return ConvertResourceList(reader, out);
        case MessageType::kClientSettings: return ConvertClientSettings(*client, message.body, out);
        case MessageType::kFlick: return ConvertFlick(*client, reader, out);
        case MessageType::kMissile: return ConvertMissile(*client, message.body, out);
        case MessageType::kImage:
        case MessageType::kImageChanged: return ConvertImage(*client, message, out);
        case MessageType::kSound: return ConvertSound(reader, out);
        case MessageType::kClientAppearance: {
            const uint32_t first = reader.GetLong();
            out = NetMsg(message.type);
            out.PutCompactLong(first);
            return true;
        }
        case MessageType::kPing:
            out = NetMsg(MessageType::kWebPing);
            out.PutByte(0);
            return true;
        case MessageType::kOfferedFile: {
            // The browser gets nothing: the server answers for it by injecting a file-received
            // message into the client's link, unless the world is loading. The first number is
            // read past to reach the one that the reply repeats.
            reader.GetLong();
            NetMsg received(MessageType::kFileReceived);
            received.PutLong(reader.GetLong());
            received.PutByte(1);
            received.PutString("");
            if (!hosting.loading && client->link) client->link->InjectMessage(received);
            return false;
        }
        case MessageType::kWindowSet: {
            const std::string control(reader.GetString());
            out = NetMsg(MessageType::kWebControlParameters);
            PutParameters(out, control, IFace::StringToParams(reader.GetString()));
            return true;
        }
        case MessageType::kWindowQuery: {
            const std::string control(reader.GetString());
            const std::vector<IParam> params = IFace::StringToParams(reader.GetString());
            const uint32_t query = reader.GetLong();
            // The closing byte is optional. When it is set, only `type` is asked for: the count is
            // 1 and the parsed names are passed over.
            const bool asksType = !reader.AtEnd() && reader.GetByte() != 0;
            out = NetMsg(MessageType::kWebParameterQuery);
            out.PutLong(query);
            out.PutLongString(control);
            out.PutShort(asksType ? 1 : static_cast<uint16_t>(params.size()));
            if (asksType) out.PutLongString("type");
            for (size_t index = 0; !asksType && index < params.size(); ++index) {
                out.PutLongString(params[index].name.View());
            }
            return true;
        }
        case MessageType::kSkin:
            // Must run before SkinToWebPage, which reads the style groups from the printer whose
            // default sheet is set here.
            SendOutputStyle(*client, reader.GetString());
            SkinToWebPage(*client);
            return false;
        case MessageType::kWindowClone: {
            const std::string first(reader.GetString());
            out = NetMsg(message.type);
            out.PutLongString(first);
            out.PutLongString(reader.GetString());
            return true;
        }
        case MessageType::kWindowShow: {
            const std::string control(reader.GetString());
            out = NetMsg(MessageType::kWebControlParameters);
            PutParameters(out, control, {IParam("is-visible", reader.GetByte() != 0 ? "true" : "false")});
            return true;
        }
        default: break;
    }
    // Message 52 is a list of ids that the browser reads in the compact form.
    if (message.type == MessageType{52}) {
        // Ids take four bytes each, so a body of 14 bytes gives 3 of them and the last 2 bytes are
        // ignored.
        out = NetMsg(message.type);
        while (reader.Remaining() >= 4) out.PutCompactLong(reader.GetLong());
        return true;
    }
    // A type with no rule here leaves `out` as it was.
    return false;
}

}  // namespace orvak::server
