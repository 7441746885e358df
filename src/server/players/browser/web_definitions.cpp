/*
 * Builds and sends a browser's appearances, icon layouts, pointer icon, map geometry and stat
 * panels. SendWebAppearance works depth first: it notes the id as sent, has SendNamedDefinitions
 * send what the appearance names, then encodes the appearance itself with DefinitionOf.
 * SendWebIcon does the like for an icon with IconLayoutOf. WebClientState remembers what the
 * browser was given, and stat panels are compared with the ones stored there. Sending a definition
 * may end with the client gone, so code that goes on afterwards keeps the ClientId and looks the
 * client up again.
 */
#include "server/players/browser/web_definitions.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "icons/effects/filter_record.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/web_images.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "utils/game_text/text_codes.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

// Written in place of kNoId where a compact id may be absent, as for an appearance without an
// icon.
constexpr uint16_t kNoCompactId = 0xFFFF;

// The bits name the optional fields at the end of a definition. The fields carry no tags of their
// own, so a reader finds them by these bits alone, and PutExtras has to write them from the lowest
// bit to the highest.
enum class WebExtra : uint32_t {
    kPixelOffsets = 0x1,
    kGlide = 0x2,
    kTransform = 0x4,
    kColor = 0x8,
    kBlend = 0x10,
    kMapText = 0x20,
    kText = 0x40,
    kLights = 0x80,
    kPlane = 0x100,
    kColorMatrix = 0x200,
    kFilters = 0x400,
};
using WebExtras = Flags<WebExtra>;
// Announces that the bits follow as four bytes. The one-byte form stops at 0x7F, so this value
// cannot be mistaken for a set of bits.
constexpr uint32_t kWideExtrasMark = 0x80;

/// The byte of a definition that tells the browser how the mouse meets what wears it. Its low two bits hold the
/// mouse opacity plus one, wrapped.
enum class MouseMode : uint8_t {
    kOpacityBits = 0x3,
    kDropZone = 0x4,
    kHandlers = 0x8,
    kMove = 0x10,
    kWheel = 0x20,
};

constexpr std::pair<AppearanceFlag, MouseMode> kMouseModeFlags[] = {
    {AppearanceFlag::kMouseDropZone, MouseMode::kDropZone},
    {AppearanceFlag::kHasMouseHandlers, MouseMode::kHandlers},
    {AppearanceFlag::kHasMouseMove, MouseMode::kMove},
    {AppearanceFlag::kHasMouseWheel, MouseMode::kWheel},
};

// Opacity 0, 1 and 2 become 1, 2 and 3, and a field value of 3 wraps to 0. An appearance of
// opacity 1 with a drop zone and a wheel handler gives 2 | 0x4 | 0x20 = 0x26.
uint8_t MouseModeOf(AppearanceFlags flags) {
    const uint32_t opacity = GetField(flags, AppearanceFlag::kMouseOpacityField) + 1;
    auto mode = static_cast<uint8_t>(opacity & ToUnderlying(MouseMode::kOpacityBits));
    for (const auto& [flag, bit] : kMouseModeFlags) {
        if (flags.Has(flag)) mode |= ToUnderlying(bit);
    }
    return mode;
}

/// The list copied, and sorted by layer where neighbours are strictly out of order.
std::vector<uint32_t> ByLayer(IdArrayId array, bool reversed) {
    const std::span<const uint32_t> items = IdArrayItems(array);
    std::vector<uint32_t> sorted(items.begin(), items.end());
    // Reversing before the sort matters for equal layers, which keep the order they have at this
    // point: underlays of one layer go out last to first.
    if (reversed) std::reverse(sorted.begin(), sorted.end());
    // Passes are repeated until one finds nothing to swap. Layers 3, 1, 2 become 1, 2, 3 in the
    // first pass, and the second confirms it.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t index = 1; index < sorted.size(); ++index) {
            const PooledAppearance* before = GetAppearance(sorted[index - 1]);
            const PooledAppearance* after = GetAppearance(sorted[index]);
            // A member whose appearance is not found stays where it is, and as only neighbours are
            // swapped, nothing moves past it: layers 5, missing, 2 remain in that order.
            if (!before || !after || before->layer <= after->layer) continue;
            std::swap(sorted[index - 1], sorted[index]);
            swapped = true;
        }
    }
    return sorted;
}

/// The bytes of the filter records, as a program of this version reads them.
struct WebFilters {
    static constexpr MessageType kType = MessageType::kWebAppearance;
    std::vector<FilterBase> filters;
    void Layout(auto& wire) {
        // The count is a single byte, so filters past the 255th are left off, and the loop runs to
        // the capped count instead of the size.
        auto count = static_cast<uint8_t>(std::min<size_t>(filters.size(), UINT8_MAX));
        wire(count);
        for (uint8_t index = 0; index < count; ++index) {
            FilterRecord{filters[index], {kProtocolVersionForFilters, kProtocolBuildForFilters}}.Layout(wire);
        }
    }
    // This pair goes to each record whatever version the client itself reports.
    static constexpr uint32_t kProtocolVersionForFilters = 515;
    static constexpr uint32_t kProtocolBuildForFilters = 1613;
};

// Encodes the filters as a message of their own and appends only its body to the definition that
// is being built.
void PutFilters(NetMsg& message, IdArrayId filters) {
    WebFilters list;
    for (const uint32_t id : IdArrayItems(filters)) {
        const PooledFilter* filter = world.filters.Find(id);
        // A filter missing from the table still takes its place, as a default record, so that
        // count and order match the id array.
        list.filters.push_back(filter ? FilterBase(*filter) : FilterBase());
    }
    message.PutBytes(EncodeMessage(std::move(list)).body);
}

// Picks the fields worth sending. A field at its neutral value gets no bit and takes no bytes.
WebExtras ExtrasOf(const Appearance& appearance) {
    using enum WebExtra;
    WebExtras extras;
    extras.Set(kPixelOffsets, !appearance.pixelOffsets.IsClear());
    extras.Set(kGlide, appearance.glideSize != 0);
    extras.Set(kTransform, appearance.HasTransform());
    // A colour matrix takes the place of the plain colour, so at most one of the two is sent.
    extras.Set(kColor, appearance.color != kOpaqueWhite && !appearance.colorMatrix);
    extras.Set(kBlend, appearance.blendMode != 0);
    // An id may name an empty string, so both the id and the text are tested.
    extras.Set(kMapText, appearance.maptext != kNoId && !StringText(appearance.maptext).empty());
    extras.Set(kText, appearance.text != kNoId && !StringText(appearance.text).empty());
    extras.Set(kLights, appearance.infraLuminosity != 0 || appearance.luminosity != 0 || appearance.invisibility != 0);
    extras.Set(kPlane, appearance.plane != 0);
    extras.Set(kColorMatrix, static_cast<bool>(appearance.colorMatrix));
    extras.Set(kFilters, appearance.filters != kNoId);
    return extras;
}

void PutExtras(ServerClient& client, NetMsg& message, const Appearance& appearance) {
    using enum WebExtra;
    const WebExtras extras = ExtrasOf(appearance);
    // A blend mode and a colour give 0x18, sent as that one byte. Lights alone give 0x80, past the
    // limit, and go out as the mark followed by 0x80 in four bytes.
    if (extras.Bits() <= 0x7F) {
        message.PutByte(static_cast<uint8_t>(extras.Bits()));
    } else {
        message.PutByte(kWideExtrasMark);
        message.PutLong(extras.Bits());
    }
    if (extras.Has(kPixelOffsets)) {
        // The order on the wire is x, y, w, z.
        for (const int16_t offset : {appearance.pixelOffsets.x, appearance.pixelOffsets.y, appearance.pixelOffsets.w,
                                     appearance.pixelOffsets.z}) {
            message.PutShort(static_cast<uint16_t>(offset));
        }
    }
    if (extras.Has(kGlide)) PutFloatBits(message, appearance.glideSize);
    if (extras.Has(kTransform)) {
        for (const float element : appearance.transform.ToFloats()) PutFloatBits(message, element);
    }
    if (extras.Has(kColor)) message.PutLong(ColorTou4c(appearance.color));
    if (extras.Has(kBlend)) message.PutByte(appearance.blendMode);
    if (extras.Has(kMapText)) {
        const std::string text = StrCat("<body style=\"color:none\">", StringText(appearance.maptext));
        // Without a link nothing can turn the text into HTML. The empty string still has to be
        // written, or the fields after it would be read from the wrong place.
        message.PutLongString(client.link ? client.link->MapTextToHtml(text) : "");
        const SimpleBounds& box = appearance.maptextBox;
        for (const int value : {int{box.size.w}, int{box.size.h}, int{box.pos.x}, int{box.pos.y}}) {
            message.PutShort(static_cast<uint16_t>(value));
        }
    }
    if (extras.Has(kText)) message.PutLongString(StringText(appearance.text));
    if (extras.Has(kLights)) {
        // The levels are signed and the cast keeps their bits, so -1 is sent as 255.
        for (const int8_t level : {appearance.infraLuminosity, appearance.luminosity, appearance.invisibility}) {
            message.PutByte(static_cast<uint8_t>(level));
        }
    }
    if (extras.Has(kPlane)) message.PutShort(static_cast<uint16_t>(appearance.plane));
    if (extras.Has(kColorMatrix)) {
        for (const float element : appearance.colorMatrix->elements) PutFloatBits(message, element);
    }
    if (extras.Has(kFilters)) PutFilters(message, appearance.filters);
}

/// What the definition names, sent first; false when the client went away meanwhile.
bool SendNamedDefinitions(ClientId index, const Appearance& appearance) {
    // Looks the client up afresh at each use, since a pointer kept from before a send may no
    // longer be valid.
    const auto present = [index] { return GetServerClient(index); };
    for (const AppearanceId pointer : appearance.pointerAppearances) {
        if (pointer != kNoId && present() && !SendWebAppearance(*present(), pointer)) return false;
    }
    // The result can be ignored here, because the steps that follow look the client up again.
    if (appearance.icon != kNoId && present()) SendWebIcon(*present(), appearance.icon);
    for (const IdArrayId list : {appearance.overlays, appearance.underlays}) {
        for (const uint32_t member : IdArrayItems(list)) {
            if (!present() || !SendWebAppearance(*present(), member)) return false;
        }
    }
    return present() != nullptr;
}

// Expects the pointers, icon, overlays and underlays to have been sent already, which
// SendWebAppearance sees to. The client is needed for PutExtras alone, which uses its link for map
// text.
NetMsg DefinitionOf(ServerClient& client, AppearanceId id, const Appearance& appearance) {
    NetMsg message(MessageType::kWebAppearance);
    message.PutCompactLong(id);
    std::string name(StringText(appearance.name));
    // The codes are stripped from a copy, so the string table keeps the name as it was.
    StripTextCodes(name);
    message.PutLongString(name);
    const uint64_t flags = appearance.flags.Bits();
    message.PutByte(MouseModeOf(appearance.flags));
    uint8_t slots = 0;
    for (size_t slot = 0; slot < kMousePointerCount; ++slot) {
        // One bit for each pointer slot in use; unused slots take no bytes after this one. With
        // slots 0 and 2 in use the byte is 1 | 4 = 5.
        if (appearance.pointerAppearances[slot] != kNoId || ValueIsTrue(appearance.pointers[slot])) slots |= 1 << slot;
    }
    message.PutByte(slots);
    for (size_t slot = 0; slot < kMousePointerCount; ++slot) {
        if (!(slots & 1 << slot)) continue;
        if (appearance.pointerAppearances[slot] != kNoId) {
            // A byte of 2 announces an appearance id. Without an appearance the byte is the
            // pointer's own number, clamped, and a pointer that is not a number gives 0.
            message.PutByte(2);
            message.PutCompactLong(appearance.pointerAppearances[slot]);
        } else {
            const Value pointer = appearance.pointers[slot];
            const float number = pointer.IsNumber() ? pointer.AsNumber() : 0;
            message.PutByte(FloatToU8Clamped(number));
        }
    }
    message.PutCompactLong(appearance.icon == kNoId ? kNoCompactId : appearance.icon);
    message.PutLongString(StringText(appearance.iconState));
    message.PutByte(appearance.dir);
    message.PutLong(static_cast<uint32_t>(flags));
    PutFloatBits(message, appearance.layer);
    for (const auto& [list, reversed] :
         {std::pair(appearance.overlays, false), std::pair(appearance.underlays, true)}) {
        const std::vector<uint32_t> sorted = ByLayer(list, reversed);
        message.PutShort(static_cast<uint16_t>(std::min<size_t>(sorted.size(), 0xFFFF)));
        for (const uint32_t member : sorted) message.PutCompactLong(member);
    }
    PutExtras(client, message, appearance);
    return message;
}

// The icon's layout.

struct IconState {
    std::vector<const WebImageRecord*> frames;  ///< Direction by direction, each frame by frame.
};

// Gathers the icon's records from the whole pool, sorts them by key and starts a new state
// wherever firstOfState changes, which relies on the key order to keep the records of a state
// together. A state is added only when a record is there to go into it, so none is empty, and
// IconLayoutOf takes frames.front() without a check.
std::vector<IconState> StatesOf(ResourceId icon) {
    WebImagePool& pool = WebImages();
    std::vector<const WebImageRecord*> records;
    for (uint32_t id = 0; id < pool.Count(); ++id) {
        const WebImageRecord* record = pool.Find(id);
        if (record && record->resource == icon && record->firstOfState != WebImageRecord::kNone16) {
            records.push_back(record);
        }
    }
    std::sort(records.begin(), records.end(),
              [](const auto* a, const auto* b) { return CompareWebImageKey(*a, *b) < 0; });
    std::vector<IconState> states;
    // The loop above dropped the records that have kNone16, so the first one left differs from it
    // and opens a state before back() is used.
    uint16_t current = WebImageRecord::kNone16;
    for (const WebImageRecord* record : records) {
        if (record->firstOfState != current) {
            current = record->firstOfState;
            states.emplace_back();
        }
        states.back().frames.push_back(record);
    }
    return states;
}

// Writes the message in two parts: the states, each with the sheet indexes of its frames, and then
// the sheet, with an image id and a hotspot for each index.
NetMsg IconLayoutOf(ResourceId icon, uint32_t crc) {
    const std::vector<IconState> states = StatesOf(icon);
    const WebImageRecord* first = states.empty() ? nullptr : states.front().frames.front();
    // A width of 0, or an icon without states, falls back to the world's tile size.
    const uint16_t width = first && first->width ? first->width : static_cast<uint16_t>(world.tile.iconWidth);
    const uint16_t height = first && first->height ? first->height : static_cast<uint16_t>(world.tile.iconHeight);
    NetMsg message(MessageType::kWebIcon);
    message.PutLong(crc);
    message.PutShort(width);
    message.PutShort(height);
    message.PutCompactLong(icon);
    message.PutShort(static_cast<uint16_t>(states.size()));
    size_t sheetSize = 0;
    for (const IconState& state : states) {
        const WebImageRecord& head = *state.frames.front();
        message.PutLongString(StringText(head.state));
        message.PutByte(head.stateFlags);
        message.PutByte(head.dirs);
        message.PutShort(head.frames);
        message.PutShort(head.loops);
        // A single frame needs no delay. The records of the first direction come first in the
        // state, so the delays sent are that direction's; those of the others are not sent.
        if (head.frames > 1) {
            for (uint16_t frame = 0; frame < head.frames && frame < state.frames.size(); ++frame) {
                PutFloatBits(message, state.frames[frame]->delay);
            }
        }
        for (const WebImageRecord* record : state.frames) {
            message.PutShort(record->sheetIndex);
            // The sheet is one longer than the highest index in use: indexes 0, 1 and 4 make it 5.
            sheetSize = std::max<size_t>(sheetSize, record->sheetIndex + 1u);
        }
    }
    // Indexes that no record uses stay null. They are still written below, as kNone16 with the
    // centre for a hotspot, so that an entry's position equals its sheet index.
    std::vector<const WebImageRecord*> bySheet(sheetSize, nullptr);
    for (const IconState& state : states) {
        for (const WebImageRecord* record : state.frames) bySheet[record->sheetIndex] = record;
    }
    // Hotspots are pixel numbers, counted row by row. In an icon of 32 by 32 the centre is 16 * 32
    // + 16 = 528, and a hotspot at x 4 and y 2 is 2 * 32 + 4 = 68.
    const uint16_t centre = static_cast<uint16_t>((height / 2) * width + width / 2);
    message.PutShort(static_cast<uint16_t>(bySheet.size()));
    for (const WebImageRecord* record : bySheet) {
        message.PutShort(record ? static_cast<uint16_t>(record->id) : WebImageRecord::kNone16);
        const bool hasHotspot = record && record->hotspotX != WebImageRecord::kNone16;
        message.PutShort(hasHotspot ? static_cast<uint16_t>(record->hotspotY * width + record->hotspotX) : centre);
    }
    // The frames' second indexes follow only when some frame has one.
    const auto secondIndexOf = [](const WebImageRecord* record) {
        return record ? record->spare : WebImageRecord::kNone16;
    };
    if (std::ranges::any_of(bySheet,
                            [&](const auto* record) { return secondIndexOf(record) != WebImageRecord::kNone16; })) {
        for (const WebImageRecord* record : bySheet) message.PutShort(secondIndexOf(record));
    }
    return message;
}

// Stat panels.

using StatPanel = WebClientState::StatPanel;
using Row = std::array<OwnedValue, 3>;

bool SameRow(const Row& a, const Row& b) {
    for (size_t cell = 0; cell < a.size(); ++cell) {
        if (a[cell].Get() != b[cell].Get()) return false;
    }
    return true;
}

void PutRow(ServerClient& client, NetMsg& message, const Row& row) {
    for (const OwnedValue& cell : row) WriteWebValue(client, message, cell.Get());
}

// The form of a whole panel, used both in a full message and for a panel that is new among the
// changes.
void PutRows(ServerClient& client, NetMsg& message, const StatPanel& panel) {
    message.PutLongString(panel.name);
    message.PutShort(static_cast<uint16_t>(panel.rows.size()));
    for (const Row& row : panel.rows) PutRow(client, message, row);
}

/// The entries that turn the old rows of a panel into the new ones.
uint16_t PutRowChanges(ServerClient& client, NetMsg& message, uint16_t panel, const StatPanel& now,
                       const StatPanel& before) {
    // An entry counts rows in single bytes, so longer runs are split: 300 changed rows take two
    // entries, of 255 and 45.
    constexpr size_t kLongestRun = 255;
    uint16_t entries = 0;
    // An entry holds the panel, the row, the number of rows taken out and the number put in. Rows
    // are compared at the same index and not matched by content, so one row inserted at the top
    // can make all the later ones count as changed.
    const size_t shared = std::min(now.rows.size(), before.rows.size());
    for (size_t row = 0; row < shared;) {
        if (SameRow(now.rows[row], before.rows[row])) {
            ++row;
            continue;
        }
        size_t run = 0;
        while (row + run < shared && run < kLongestRun && !SameRow(now.rows[row + run], before.rows[row + run])) ++run;
        message.PutShort(panel);
        message.PutShort(static_cast<uint16_t>(row));
        // As many rows are taken out as are put in, so the rows after the run keep their indexes.
        message.PutByte(static_cast<uint8_t>(run));
        message.PutByte(static_cast<uint8_t>(run));
        for (size_t index = row; index < row + run; ++index) PutRow(client, message, now.rows[index]);
        row += run;
        ++entries;
    }
    // Rows that exist only in the new panel: nothing is taken out, and each entry starts where the
    // one before it ended.
    for (size_t row = shared; row < now.rows.size(); row += kLongestRun) {
        const size_t count = std::min(kLongestRun, now.rows.size() - row);
        message.PutShort(panel);
        message.PutShort(static_cast<uint16_t>(row));
        message.PutByte(0);
        message.PutByte(static_cast<uint8_t>(count));
        for (size_t index = row; index < row + count; ++index) PutRow(client, message, now.rows[index]);
        ++entries;
    }
    // The row written stays at `shared`, because each removal moves the remaining rows up. From
    // 600 rows down to 10, three entries take out 255, 255 and 80 rows, each at row 10.
    for (size_t row = shared; row < before.rows.size(); row += kLongestRun) {
        message.PutShort(panel);
        message.PutShort(static_cast<uint16_t>(shared));
        message.PutByte(static_cast<uint8_t>(std::min(kLongestRun, before.rows.size() - row)));
        message.PutByte(0);
        ++entries;
    }
    return entries;
}

}  // namespace

bool SendWebAppearance(ServerClient& client, AppearanceId id) {
    WebClientState* state = WebStateOf(client);
    // True means that the client is still there, not that something was sent.
    if (!state || id == kNoId) return true;
    if (state->sentAppearances.contains(id)) return true;
    const PooledAppearance* appearance = GetAppearance(id);
    if (!appearance) return true;
    const ClientId index = client.index;
    // Noted before anything is sent. Appearances that name each other would otherwise call this
    // function without end.
    state->sentAppearances.emplace(id, OwnedValue(MakeAppearanceValue(id)));
    if (!SendNamedDefinitions(index, *GetAppearance(id))) return false;
    ServerClient* present = GetServerClient(index);
    if (!present) return false;
    // The client and the appearance are both looked up again after the nested sends.
    const NetMsg definition = DefinitionOf(*present, id, *GetAppearance(id));
    SendToClient(*present, definition.View());
    return GetServerClient(index) != nullptr;
}

bool SendWebIcon(ServerClient& client, ResourceId icon, bool force) {
    WebClientState* state = WebStateOf(client);
    if (!state || icon == kNoId) return true;
    if (!force && state->sentIcons.contains(icon)) return true;
    RegisterWebIconStates(icon);
    const WebIconEntry* entry = WebImages().FindEntry(icon);
    const std::optional<uint32_t> crc = entry && entry->isRegistered ? ConvertWebIcon(icon) : std::nullopt;
    // An icon that cannot be converted is not noted as sent, so a later call tries it again.
    if (!crc) return true;
    state->sentIcons.insert(icon);
    if (const std::optional<uint32_t> whole = WholeWebIconRecord(icon)) {
        WebImages().MarkRenewed(*whole, static_cast<uint32_t>(std::time(nullptr)));
    }
    const ClientId index = client.index;
    SendToClient(client, IconLayoutOf(icon, *crc).View());
    return GetServerClient(index) != nullptr;
}

void SendWebClientIcon(ServerClient& client) {
    const PooledAppearance* own = GetAppearance(client.appearance);
    // The icon belongs to the appearance that the client's own appearance names as its over
    // pointer. If either is missing the icon is kNoId, which is also sent, to say that there is
    // none.
    const PooledAppearance* pointer = own ? GetAppearance(own->pointerAppearances[kOverPointer]) : nullptr;
    const ResourceId icon = pointer ? pointer->icon : kNoId;
    WebClientState* state = WebStateOf(client);
    if (!state || state->sentClientIcon == icon) return;
    const ClientId index = client.index;
    // The layout has to reach the browser before the message that names the icon.
    if (icon != kNoId && !SendWebIcon(client, icon)) return;
    ServerClient* present = GetServerClient(index);
    if (!present) return;
    WebStateOf(*present)->sentClientIcon = icon;
    NetMsg message(MessageType::kWebClientIcon);
    message.PutCompactLong(icon == kNoId ? kNoCompactId : icon);
    SendToClient(*present, message.View());
}

void SendWebMapGeometry(ServerClient& client) {
    const int iconWidth = world.settings.iconWidth;
    const int iconHeight = world.settings.iconHeight;
    // The view is cut to the map: a view 30 wide on a map 20 wide counts as 20.
    const int width = std::min<int>(client.view.width, world.map.extent.MaxX());
    const int height = std::min<int>(client.view.height, world.map.extent.MaxY());
    int across = width;
    int down = height;
    int originX = 0;
    int originY = 0;
    if (world.settings.mapFormat.Projection() == MapProjection::kIsometric) {
        const int half = iconWidth / 2;
        const int quarter = half / 2;
        // Each cell adds half an icon across and a quarter down. With icons of 32 by 32 and a view
        // of 15 by 15 there are 30 cells, which make 30 * 16 = 480 by 30 * 8 + 16 = 256 pixels, or
        // 15 by 8 icons.
        const int cells = width + height;
        const int pixelWidth = half * cells;
        const int pixelHeight = quarter * cells + std::max(iconHeight - half, 0);
        // Rounds up to whole icons. The divisor is held at 1 or more, as an icon size of 0 would
        // divide by zero.
        across = (pixelWidth + iconWidth - 1) / std::max(iconWidth, 1);
        down = (pixelHeight + iconHeight - 1) / std::max(iconHeight, 1);
        // Half of the pixels that the rounding added go before the map, which centres it.
        originX = (across * iconWidth - pixelWidth) / 2;
        originY = (down * iconHeight - pixelHeight) / 2;
        if (client.dir == 1 || client.dir == 8) originY += (height - 1) * quarter;
        if (client.dir == 2 || client.dir == 4) originY += (width - 1) * quarter;
    } else if ((client.dir & 3) == 0) {
        // With neither bit 1 nor bit 2 in dir the view lies on its side: 20 by 15 becomes 15
        // across and 20 down. The sums with the margins below still use the sizes before the swap.
        std::swap(across, down);
    }
    const auto& margins = client.view.margins;
    NetMsg message(MessageType::kWebMapGeometry);
    message.PutShort(static_cast<uint16_t>(world.map.extent.MaxX()));
    message.PutShort(static_cast<uint16_t>(world.map.extent.MaxY()));
    message.PutShort(static_cast<uint16_t>(world.map.extent.MaxZ()));
    message.PutShort(static_cast<uint16_t>(across));
    message.PutShort(static_cast<uint16_t>(down));
    message.PutShort(static_cast<uint16_t>(iconWidth));
    message.PutShort(static_cast<uint16_t>(iconHeight));
    message.PutByte(static_cast<uint8_t>(world.settings.mapFormat.bits & 0x7FFF));
    message.PutByte(client.dir);
    message.PutShort(static_cast<uint16_t>(originX));
    message.PutShort(static_cast<uint16_t>(originY));
    // The larger of the two margins is counted twice: margins of 3 and 5 with a width of 15 give 5
    // * 2 + 2 + 15 = 27.
    message.PutShort(static_cast<uint16_t>(std::max(margins[0], margins[2]) * 2 + 2 + width));
    message.PutShort(static_cast<uint16_t>(std::max(margins[1], margins[3]) * 2 + 2 + height));
    // While this flag is set, IsNearSentCentre answers no and SendWebMapUpdate sends the geometry
    // again.
    client.updateFlags.Clear(ClientUpdate::kViewBox);
    SendToClient(client, message.View());
}

void SendWebStatPanels(ServerClient& client, std::vector<StatPanel> panels) {
    WebClientState* state = WebStateOf(client);
    if (!state) return;
    std::vector<StatPanel> before = std::exchange(state->sentPanels, std::move(panels));
    const std::vector<StatPanel>& now = state->sentPanels;
    NetMsg message(MessageType::kWebStatPanels);
    // The leading short is the number of change entries, and 0 there marks a full message, in
    // which the number of panels comes next. For that reason the other form is not sent at all
    // when it has no entries.
    if (before.empty() || now.empty()) {
        message.PutShort(0);
        message.PutShort(static_cast<uint16_t>(now.size()));
        for (const StatPanel& panel : now) PutRows(client, message, panel);
        return SendToClient(client, message.View());
    }
    message.PutShort(0);
    uint16_t entries = 0;
    size_t a = 0, b = 0;
    // Walks both lists together and matches panels by name. From A, B to C, A, B, the old A still
    // comes later, so C is put in at 0, and then A and B are compared by rows. From A, B to B, the
    // old A does not come later, so it is taken out at 0, and B is compared as panel 0.
    while (a < now.size() && b < before.size()) {
        if (now[a].name == before[b].name) {
            entries += PutRowChanges(client, message, static_cast<uint16_t>(a), now[a], before[b]);
            ++a, ++b;
            continue;
        }
        const bool oldComesLater = std::any_of(now.begin() + static_cast<ptrdiff_t>(a), now.end(),
                                               [&](const StatPanel& panel) { return panel.name == before[b].name; });
        if (oldComesLater) {
            // The top two bits tell the entries apart: 0x4000 puts in a whole panel, 0x8000 takes
            // one out, and neither of them means changed rows.
            message.PutShort(static_cast<uint16_t>(a | 0x4000));
            PutRows(client, message, now[a]);
            ++a;
        } else {
            message.PutShort(static_cast<uint16_t>(a | 0x8000));
            ++b;
        }
        ++entries;
    }
    for (; a < now.size(); ++a, ++entries) {
        message.PutShort(static_cast<uint16_t>(a | 0x4000));
        PutRows(client, message, now[a]);
    }
    // By now `a` is the length of the new list. It stays the same, as each panel taken out moves
    // the next one into its place.
    for (; b < before.size(); ++b, ++entries) message.PutShort(static_cast<uint16_t>(a | 0x8000));
    if (entries == 0) return;
    // The number of entries is known only now and replaces the 0 written at the start.
    std::memcpy(message.MutableBody().data(), &entries, sizeof entries);
    SendToClient(client, message.View());
}

}  // namespace orvak::server
