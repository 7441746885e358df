// Message 38: the definition of an appearance, which fills the client's record of its id.

#include <algorithm>

#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/appearance_message.h"
#include "world_format/values/direction.h"

namespace orvak::client {

namespace {

using to_client::AppearanceDefinition;

/// Servers before this version mark `animate_movement` with one bit of the flag word.
constexpr uint32_t kAnimateMovementFieldSince = 318;
constexpr uint64_t kOldNoAnimateMovement = 0x400;
// The bit is set on an appearance that can be seen: with it invisibility starts as 0, without it
// as 1.
constexpr uint64_t kInvisibleClearBit = 0x4;
// Luminosity sits in three bits from this shift up. Flags of 0x2C give 0x2C >> 3 = 5, and 5 & 7 =
// 5; the same flags have 0x4 set, so invisibility is 0.
constexpr int kLuminosityShift = 3;

// Copies the decoded definition into the record field by field. Values packed in the flag word are
// taken first, and extras that came on their own overwrite them further down, so that order must
// stay. It references no other record; the caller does that afterwards.
void FillAppearance(ClientWorld& world, ClientAppearance& record, const AppearanceDefinition& definition) {
    using to_client::AppearanceExtra;
    record.name = definition.name;
    record.suffix = definition.suffix;
    record.icon = definition.icon;
    record.iconState = definition.iconState;
    record.glyphText = definition.text;
    record.maptext = definition.maptext;
    // A size of zero means that none was given, and the world's icon width and tile height take
    // its place.
    record.maptextWidth = definition.maptextWidth != 0 ? definition.maptextWidth : world.geometry.iconWidth;
    record.maptextHeight = definition.maptextHeight != 0 ? definition.maptextHeight : world.geometry.tileHeight;
    record.maptextX = definition.maptextX;
    record.maptextY = definition.maptextY;
    record.dir = definition.dir;
    // The record's earlier derived direction goes into the call, so a redefinition can carry on
    // from the one before it.
    record.derivedDir = CardinalForDir(record.derivedDir, definition.dir);
    record.flags = definition.flags;
    record.invisibility = (definition.flags & kInvisibleClearBit) ? 0 : 1;
    record.luminosity = static_cast<uint8_t>(definition.flags >> kLuminosityShift & 7);
    if (world.server.version < kAnimateMovementFieldSince && (definition.flags & kOldNoAnimateMovement)) {
        // Sets both bits of the field at this shift, whatever the flag word held there. Servers
        // from version 318 on skip this branch and their flags stay as sent.
        record.flags |= uint64_t{3} << kAnimateMovementShift;
    }
    for (size_t pointer = 0; pointer < ClientAppearance::kPointerCount; ++pointer) {
        record.pointerKinds[pointer] = definition.pointers[pointer].kind;
        record.pointerAppearances[pointer] = definition.pointers[pointer].appearance;
    }
    record.spareId = definition.spareId;
    record.verbs.clear();
    for (const VerbNumber& verb : definition.verbs) record.verbs.push_back(verb.id);
    // The stored order is by id and does not depend on the order in the message.
    std::ranges::sort(record.verbs);
    record.overlays = definition.overlays;
    record.underlays = definition.underlays;
    record.layer = definition.layer;
    record.screenLoc = definition.screenLoc;
    record.infraLuminosity = definition.infraLuminosity;
    // An extra that was read wins over the value unpacked from the flags above; one that was not
    // leaves that value standing.
    if (definition.extrasRead.Has(AppearanceExtra::kLuminosity)) record.luminosity = definition.luminosity;
    if (definition.extrasRead.Has(AppearanceExtra::kInvisibility)) record.invisibility = definition.invisibility;
    record.pixelX = definition.pixelX;
    record.pixelY = definition.pixelY;
    record.pixelW = definition.pixelW;
    record.pixelZ = definition.pixelZ;
    record.glideSize = definition.glideSize;
    record.hasTransform = definition.transform.has_value();
    // The transform is filled in either way, so hasTransform is what tells an identity that was
    // sent from one that was assumed.
    record.transform = definition.transform.value_or(ClientAppearance::kIdentity);
    record.color = definition.color;
    record.blendMode = definition.blendMode;
    record.plane = definition.plane;
    record.colorMatrix = definition.colorMatrix ? SharedColorMatrix(*definition.colorMatrix) : SharedColorMatrix();
    if (definition.filters && !definition.filters->empty()) {
        record.filters = std::make_shared<const std::vector<FilterBase>>(*definition.filters);
    }
    record.renderSource = definition.renderSource;
    record.renderTarget = definition.renderTarget;
    record.visFlags = definition.visFlags;
}

/// The icons that the filters draw with are icons in use, as the appearance's own is.
void RegisterFilterIcons(ZalkClientCore& client, const AppearanceDefinition& definition) {
    if (!definition.filters) return;
    for (const FilterBase& filter : *definition.filters) {
        if (filter.mask.Has(FilterArg::kIcon) && filter.icon != kNoId) client.resources.RegisterIcon(filter.icon);
    }
}

// Decodes the definition, finds or makes the record of its id, fills it, and then references
// whatever the record names. A repeated id changes the existing record instead of adding another.
void HandleAppearanceDefinition(ZalkClientCore& client, const NetMsg& message) {
    // A definition cut short is applied with what arrived; the fields after the cut keep their defaults.
    std::optional<AppearanceDefinition> definition =
        DecodeWhatArrived(message.Body(), FormatOf(client), AppearanceDefinition{.peer = PeerOf(client)});
    // Nothing has been touched yet at this point, so an unreadable message leaves the table as it
    // was.
    if (!definition) {
        InternalBugPrinter("Message %hu from the world could not be read (%u bytes)\n", message.type.number,
                           message.Length());
        return;
    }
    ClientWorld& world = client.world;
    AppearanceTable& appearances = world.Appearances();
    bool created = false;
    ClientAppearance* record = appearances.Create(definition->id, world.tick, &created);
    if (!record) return;
    if (!created) appearances.Redefine(*record, world.tick);
    FillAppearance(world, *record, *definition);
    // Parses the text that FillAppearance has just copied, so it has to come after that call.
    client.display.Screens().ParseScreenPos(record->screenLoc, record->screenPos);
    // The record now holds a real definition, so it no longer counts as requested, as a
    // placeholder or as released.
    record->states.Clear({AppearanceState::kRequested, AppearanceState::kPlaceholder, AppearanceState::kReleased});

    // What it draws with must be known too; these calls may grow the table, so the record is not used after them.
    const std::vector<uint32_t> named = [&] {
        // Two overlays, one underlay and one pointer to an appearance give four ids. Duplicates
        // are kept and simply referenced again.
        std::vector<uint32_t> ids = record->overlays;
        ids.insert(ids.end(), record->underlays.begin(), record->underlays.end());
        for (size_t pointer = 0; pointer < ClientAppearance::kPointerCount; ++pointer) {
            if (record->pointerKinds[pointer] == to_client::AppearancePointer::kAppearance)
                ids.push_back(record->pointerAppearances[pointer]);
        }
        return ids;
    }();
    // Copied out for the same reason as the ids above: the loops below must not read through the
    // record.
    const std::vector<uint32_t> verbs = record->verbs;
    const uint32_t icon = record->icon;
    for (uint32_t other : named) world.ReferenceAppearance(other);
    for (uint32_t verb : verbs) {
        world.ReferenceVerb(verb);
        if (ClientVerb* known = world.GetVerb(verb)) known->flags.Set(VerbFlag::kReferenced);
    }
    // The appearance's own icon is registered only in a session that has the graphics effect.
    if (icon != kNoClientId && client.worldSession.effects.Has(EffectFlag::kGraphics))
        client.resources.RegisterIcon(icon);
    RegisterFilterIcons(client, *definition);
    // A new placeholder or a released record defined again counts towards the next sweep.
    world.sweep.CheckTrigger();
    if (definition->id == world.verbOwner) client.UpdateMousePointers();
    world.displayChanged = true;
}

constexpr MessageHandler kRows[] = {
    {MessageType::kAppearanceDefinition, HandleAppearanceDefinition, static_cast<uint8_t>(RefreshBit::kAppearance)},
};

}  // namespace

// A const at namespace scope has internal linkage unless it is declared extern, and the rows
// themselves are hidden in the unnamed namespace.
extern const MessageFamily kAppearanceMessages = kRows;

}  // namespace orvak::client
