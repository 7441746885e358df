/*
 * Converts between WorldSettings and its record in a world file. The record has no tags or
 * lengths, so a field is known only by its position: reads must run in file order, and a wrong
 * version test shifts everything after it. Most tests use LayoutVersion, while the savefile and
 * icon fields go by the server version, so the reader's format must be filled in beforehand.
 * Fields that a file lacks keep the defaults of the struct, except for a few that get a substitute
 * here. Writing knows a single layout, the newest, apart from those server-version tests.
 */
#include "world_format/records/world_settings.h"

#include <algorithm>

#include "world_format/values/world_stream.h"

namespace orvak {
namespace {

// The compiler version with which each field came or went.
constexpr uint32_t kScriptSince = 230;
constexpr uint32_t kViewSince = 232;
constexpr uint32_t kKeyPasswordSince = 235;
constexpr uint32_t kKeyTextSince = 236;
constexpr uint32_t kStatusSince = 266;
constexpr uint32_t kCacheLifespanSince = 272;
constexpr uint32_t kHubSince = 276;
constexpr uint32_t kChannelSince = 305;
constexpr uint32_t kImageTypeSince = 308;
constexpr uint32_t kHubPasswordSince = 341;
constexpr uint32_t kInterfaceSince = 360;
constexpr uint32_t kHostKeyUntil = 368;
constexpr uint32_t kControlFreakSince = 415;
constexpr uint32_t kScriptFileListSince = 507;
// These go by the server version that the world needs.
constexpr uint32_t kIconSizeSince = 455;
constexpr uint32_t kSavefileVersionSince = 515;

/// The view word holds a radius, or the width in its high byte and the height in its low one, or this.
constexpr uint16_t kNoView = 0xFFFF;
// The most that one byte of the view word can hold, and also the highest word that is read as a
// radius.
constexpr int kMaxViewSide = 255;

/// The version that says which fields there are. Large ids came after all of them but the list of script files.
uint32_t LayoutVersion(const WorldFormat& format) {
    // A world of version 300 with large ids is read as 415: it has an interface field and no host
    // key, but still a single script file, since 415 is below 507.
    return format.largeIds ? std::max(format.worldVersion, kControlFreakSince) : format.worldVersion;
}

ViewSize DecodeView(uint16_t word) {
    // kNoView turns into -1 in the cast, which is the negative radius that stands for no map. The
    // word 9 is a radius of 9, a view of 19 by 19.
    if (word == kNoView || word <= kMaxViewSide) return ViewSize::FromRadius(static_cast<int16_t>(word));
    // A word above 255 has a high byte of at least 1, so the width is never zero here. 0x1309
    // gives 19 by 9, with a radius of 9.
    return ViewSize::FromSides(static_cast<int16_t>(word >> 8), static_cast<int16_t>(word & 0xFF));
}

uint16_t EncodeView(ViewSize view) {
    if (view.radius < 0) return kNoView;
    // Only a view without a width is stored as a radius. FromRadius(5) fills in sides of 11, so it
    // is written as 0x0B0B, which decodes to the same view.
    if (view.width == 0) return std::min<uint16_t>(view.radius, kMaxViewSide);
    const int width = std::clamp<int>(view.width, 1, kMaxViewSide);
    const int height = std::clamp<int>(view.height, 0, kMaxViewSide);
    // 255 by 255 would be 0xFFFF and read back as no view, so it is lowered to 0xFFFE, which is
    // 255 by 254.
    return std::min<uint16_t>(width << 8 | height, kNoView - 1);
}

void ReadDefaultTypes(WorldSettings& settings, WorldReader& reader) {
    const uint32_t version = LayoutVersion(reader.format);
    for (uint32_t* id : {&settings.mob, &settings.turf, &settings.area, &settings.procs, &settings.initProc,
                         &settings.domain, &settings.name}) {
        *id = reader.ReadId();
    }
    if (version < kHostKeyUntil) settings.key = reader.ReadId();
    settings.tickMilliseconds = reader.ReadU32();
    settings.clientType = reader.ReadId();
    if (version >= kImageTypeSince) settings.imageType = reader.ReadId();
    // Stands in for the savefile version when the file has none: a world that needs server 500
    // gets 500, and build 0.
    settings.savefileVersion = static_cast<uint16_t>(reader.format.minServerVersion);
    if (reader.format.minServerVersion >= kSavefileVersionSince) {
        settings.savefileVersion = reader.ReadU16();
        settings.savefileBuild = reader.ReadU16();
    }
}

void ReadClientSettings(WorldSettings& settings, WorldReader& reader) {
    const uint32_t version = LayoutVersion(reader.format);
    settings.lazyEye = reader.ReadU8();
    settings.clientDir = reader.ReadU8();
    if (version >= kControlFreakSince) settings.controlFreak = reader.ReadU16();
    settings.usesImport = reader.ReadU8() != 0;
    if (version >= kScriptSince) {
        settings.script = reader.ReadId();
        if (version >= kScriptFileListSince) {
            // Older files hold one id in place of the array. kNoId there means an empty list, not
            // a list with kNoId in it.
            settings.scriptFiles = ReadIdArray(reader);
        } else if (const ResourceId file = reader.ReadId(); file != kNoId) {
            settings.scriptFiles.push_back(file);
        }
    }
    if (version >= kViewSince) settings.view = DecodeView(reader.ReadU16());
}

void ReadHostingSettings(WorldSettings& settings, WorldReader& reader) {
    const uint32_t version = LayoutVersion(reader.format);
    // The two host key fields began one version apart: version 235 has the password but not the
    // text, 236 to 367 have both, and from 368 on neither is there.
    if (version >= kKeyPasswordSince && version < kHostKeyUntil) settings.keyPassword = reader.ReadId();
    if (version >= kKeyTextSince && version < kHostKeyUntil) settings.keyText = reader.ReadId();
    if (version >= kHubPasswordSince) settings.hubPassword = reader.ReadId();
    if (version >= kStatusSince) {
        settings.status = reader.ReadId();
        settings.hubNumber = reader.ReadU32();
        settings.version = reader.ReadI32();
    }
    if (version >= kCacheLifespanSince) {
        settings.cacheLifespan = reader.ReadI16();
        settings.commandText = reader.ReadId();
        settings.commandPrompt = reader.ReadId();
    }
    if (version >= kHubSince) settings.hub = reader.ReadId();
    // Without this, files older than the field would keep the struct's default,
    // FixedName::kDefault, instead of no channel.
    settings.channel = version >= kChannelSince ? reader.ReadId() : kNoId;
    if (version >= kInterfaceSince) settings.interfaceFile = reader.ReadId();
}

}  // namespace

WorldSettings ReadWorldSettings(WorldReader& reader) {
    WorldSettings settings;
    ReadDefaultTypes(settings, reader);
    ReadClientSettings(settings, reader);
    ReadHostingSettings(settings, reader);
    if (reader.format.minServerVersion >= kIconSizeSince) {
        settings.iconWidth = reader.ReadU16();
        settings.iconHeight = reader.ReadU16();
        settings.mapFormat.bits = reader.ReadU16();
    } else {
        // The icon size stays at the default 32 by 32. Setting the whole word also makes the
        // projection kTopDown.
        settings.mapFormat.bits = MapFormat::kTiledIcons;
    }
    return settings;
}

// The order must match the three read helpers. No field is tested against the world version, and
// the host key fields are not written, so the record reads back correctly only if the header
// states a world version of at least 507.
void WriteWorldSettings(const WorldSettings& settings, WorldWriter& writer) {
    for (const uint32_t id : {settings.mob, settings.turf, settings.area, settings.procs, settings.initProc,
                              settings.domain, settings.name}) {
        writer.WriteId(id);
    }
    writer.WriteU32(settings.tickMilliseconds);
    writer.WriteId(settings.clientType);
    writer.WriteId(settings.imageType);
    // The same test as in ReadDefaultTypes. Below 515 the stored savefile version is dropped, and
    // a reader takes the server version for it.
    if (writer.format.minServerVersion >= kSavefileVersionSince) {
        writer.WriteU16(settings.savefileVersion);
        writer.WriteU16(settings.savefileBuild);
    }

    writer.WriteU8(settings.lazyEye);
    writer.WriteU8(settings.clientDir);
    writer.WriteU16(settings.controlFreak);
    writer.WriteU8(settings.usesImport);
    writer.WriteId(settings.script);
    WriteIdArray(settings.scriptFiles, writer);
    writer.WriteU16(EncodeView(settings.view));

    writer.WriteId(settings.hubPassword);
    writer.WriteId(settings.status);
    writer.WriteU32(settings.hubNumber);
    writer.WriteI32(settings.version);
    writer.WriteI16(settings.cacheLifespan);
    for (const uint32_t id :
         {settings.commandText, settings.commandPrompt, settings.hub, settings.channel, settings.interfaceFile}) {
        writer.WriteId(id);
    }

    if (writer.format.minServerVersion < kIconSizeSince) return;
    writer.WriteU16(settings.iconWidth);
    writer.WriteU16(settings.iconHeight);
    writer.WriteU16(settings.mapFormat.bits);
}

}  // namespace orvak
