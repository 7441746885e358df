#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "net/protocol/message_codec.h"
#include "net/protocol/wire_values.h"
#include "utils/resources/rsc_type.h"
#include "world_format/code/proc_record.h"
#include "world_format/records/world_flags.h"
#include "world_format/values/input_type.h"
#include "world_format/values/value_tag.h"

/// What a world says to a client. The answer to the hello is in handshake.h, and sounds in sound_message.h.
namespace orvak::to_client {

// The session.

struct Goodbye {
    static constexpr MessageType kType = MessageType::kGoodbye;
    GoodbyeReason reason = GoodbyeReason::kClosed;
    uint32_t neededVersion = 0;
    void Layout(auto& wire) {
        wire(reason);
        if (wire.HasMore(reason == GoodbyeReason::kServerTooOld || reason == GoodbyeReason::kClientTooOld)) {
            wire(neededVersion);
        }
    }
};

using Reconnect = Signal<MessageType::kReconnect>;
using Certified = Signal<MessageType::kCertificate>;
using MapUpdateAck = Signal<MessageType::kMapUpdateAck>;
using QuitAck = OneField<MessageType::kQuit, bool>;
using KeyConfirmed = OneField<MessageType::kKey, std::string_view>;
/// Whether the client is to answer with its password rather than through the hub.
using CertificateRequest = OneField<MessageType::kCertificateRequest, bool>;
using SessionText = OneField<MessageType::kSessionText, std::string_view>;
using PortChanged = OneField<MessageType::kPortChanged, uint32_t>;
/// To a program that asked to hear when the world's port closes: the token that it gave.
using GoodbyeNotice = OneField<MessageType::kGoodbyeNotice, uint32_t>;
using PlayerMob = OneId<MessageType::kPlayerMob>;
using ClientDir = OneField<MessageType::kClientDir, uint8_t>;
using ControlFreak = OneField<MessageType::kControlFreak, uint16_t>;
using Ping = OpaqueBody<MessageType::kPing>;
using Pong = OpaqueBody<MessageType::kPong>;

struct TickLag {
    static constexpr MessageType kType = MessageType::kTickLag;
    uint32_t worldMilliseconds = 0;
    uint32_t clientMilliseconds = 0;
    void Layout(auto& wire) { wire(worldMilliseconds, clientMilliseconds); }
};

/// What a player is told of the world before its `New`: what the hub would list of it, and which program serves it.
struct WorldInfo {
    static constexpr MessageType kType = MessageType::kWorldInfo;
    static constexpr std::string_view kServerMark = "SR";
    std::string_view name;
    std::string_view serverMark = kServerMark;
    std::string_view status;
    uint32_t hubNumber = 0;
    uint32_t version = 0;
    uint32_t runId = 0;
    bool hidden = false;
    std::string_view hub;
    uint8_t visibility = 0;  ///< 0 while no port can be reached.
    std::string_view channel;
    uint32_t programVersion = 0;
    uint32_t programBuild = 0;
    uint32_t systemType = 0;
    std::string_view computer;  ///< A digest of the machine's identifier.
    uint32_t worldVersion = 0;
    /// Older worlds end early: after the first two texts, and then after any field.
    void Layout(auto& wire) {
        wire(name, serverMark);
        if (!wire.HasMore()) return;
        wire(status, hubNumber, version);
        wire.WhileMore(runId, hidden, hub, visibility, channel, programVersion, programBuild, systemType, computer,
                       worldVersion);
    }
};

/// The short form of `WorldInfo` that goes to every player when the world's name changes: the fields between the name
/// and the hub hold fixed stand-ins, and nothing follows the visibility.
struct WorldInfoChange {
    static constexpr MessageType kType = MessageType::kWorldInfo;
    std::string_view name;
    std::string_view serverMark = WorldInfo::kServerMark;
    std::string_view statusMark = WorldInfo::kServerMark;
    uint32_t hubNumber = 0;
    uint32_t version = 0;
    uint32_t runId = 0;
    bool hidden = false;
    std::string_view hub;
    uint8_t visibility = 0;
    void Layout(auto& wire) { wire(name, serverMark, statusMark, hubNumber, version, runId, hidden, hub, visibility); }
};

struct IconSize {
    static constexpr MessageType kType = MessageType::kIconSize;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t mapFormat = 0;
    void Layout(auto& wire) { wire(width, height, mapFormat); }
};

/// In tiles.
struct WireSize {
    uint16_t width = 0;
    uint16_t height = 0;
    void Layout(auto& wire) { wire(width, height); }
};

struct MapGeometry {
    static constexpr MessageType kType = MessageType::kMapGeometry;
    WireSize map;
    WireSize buffer;  ///< What the client keeps of the map.
    WireSize padded;  ///< The view with its border.
    WireSize view;
    std::array<uint16_t, 4> border{};  ///< Left, bottom, right and top.
    /// Older worlds end after the padded view, which is then the view too, or before the border, which is then 1 all
    /// round.
    void Layout(auto& wire) {
        wire(map, buffer, padded);
        if (wire.HasMore()) {
            wire(view);
        } else {
            view = padded;
        }
        if (wire.HasMore()) {
            wire(border);
        } else {
            border = {1, 1, 1, 1};
        }
    }
};

struct ClientSettings {
    static constexpr MessageType kType = MessageType::kClientSettings;
    bool hasClick = false;
    bool hasDblClick = false;
    bool showBanner = true;
    bool hasIcons = true;
    bool macroMode = false;
    bool showVerbPanel = true;
    bool loadsOnDemand = false;
    bool preloadsAll = false;
    uint32_t preloadLimit = 0;  ///< The first resource that is not preloaded.
    WorldFlags flags;
    SecondWorldFlags secondFlags;
    uint16_t serverVersion = 0;
    uint16_t oldestClientVersion = 0;
    bool isAdmin = false;
    bool mayDebug = false;
    std::string_view preloadAddress;
    std::string_view verbCategory;
    bool hasNoVerbCategory = false;  ///< Tells none from the empty one.
    uint8_t movement = 0xFF;         ///< The display effects that the world allows; all of them unless it says.
    uint32_t serverBuild = 0;
    uint32_t worldVersion = 0;
    static constexpr std::string_view kDefaultVerbCategory = "Commands";
    /// Older worlds end after any field from the fourth on; the rest keep their defaults, and a body that ends before
    /// the verb category gives the default one.
    void Layout(auto& wire) {
        wire(hasClick, hasDblClick, showBanner);
        const bool reachesCategory =
            wire.WhileMore(hasIcons, macroMode, showVerbPanel, loadsOnDemand, preloadsAll, preloadLimit, flags) &&
            (!flags.Has(WorldFlag::kHasSecondFlags) || wire.WhileMore(secondFlags)) &&
            wire.WhileMore(serverVersion, oldestClientVersion, isAdmin, mayDebug, preloadAddress) && wire.HasMore();
        if (!reachesCategory) {
            verbCategory = kDefaultVerbCategory;
            return;
        }
        wire(verbCategory);
        if (verbCategory.empty()) wire.WhileMore(hasNoVerbCategory);
        wire.WhileMore(movement, serverBuild, worldVersion);
    }
};

struct SkinInfo {
    static constexpr MessageType kType = MessageType::kSkinInfo;
    static constexpr uint32_t kNoSkin = 0xFFFFFFFF;
    uint32_t crc = kNoSkin;
    std::string_view hub;
    uint16_t controlFreak = 0;
    void Layout(auto& wire) { wire(crc, hub, controlFreak); }
};

struct Skin {
    static constexpr MessageType kType = MessageType::kSkin;
    std::string_view text;
    std::string_view hub;
    uint16_t controlFreak = 0;
    /// Older worlds end after the skin, or after the second text.
    void Layout(auto& wire) {
        wire(text);
        wire.WhileMore(hub, controlFreak);
    }
};

using ClientScripts = OneField<MessageType::kClientScripts, std::string_view>;

// Resources.

struct AnnouncedResource {
    uint32_t crc = 0;
    RscType type = RscType::kOther;
    void Layout(auto& wire) { wire(crc, type); }
};

struct NamedResource {
    std::string_view name;
    ResourceId id = kNoId;
    void Layout(auto& wire) { wire(name, id); }
};

struct ResourceToPreload {
    ResourceId id = kNoId;
    uint32_t keepTime = 0;
    void Layout(auto& wire) { wire(id, keepTime); }
};

/// Their ids follow on from those announced before.
using ResourceList = ItemList<MessageType::kResourceList, AnnouncedResource>;
using ResourceNames = ItemList<MessageType::kResourceNames, NamedResource>;
using PreloadResources = ItemList<MessageType::kPreloadResources, ResourceToPreload>;
using UploadStored = OneField<MessageType::kUploadStored, uint32_t>;
using ShortUploadStored = OneField<MessageType::kShortUploadStored, uint16_t>;

/// Never sent by a world: the client queues it for itself, for a file of its cache to hand to the front end once
/// output flows again. The text is as `RunCacheFile` takes it.
struct RunCachedFile {
    static constexpr MessageType kType = MessageType::kRunCachedFile;
    uint32_t crc = 0;
    uint8_t mode = 0;
    std::string_view text;
    void Layout(auto& wire) { wire(crc, mode, text); }
};

struct BrowseResource {
    static constexpr MessageType kType = MessageType::kBrowseResource;
    ResourceId id = kNoId;
    std::string_view name;
    void Layout(auto& wire) { wire(id, name); }
};

/// Peers of builds before this one send no overhead in the lines of `ProfileResults`.
inline constexpr uint32_t kProfileOverheadSinceBuild = 1465;

/// One line for each proc that has been called: its name, then its self, total and real time, from build 1465 its
/// overtime, all in seconds, and then its calls, with commas between them.
struct ProfileResults {
    static constexpr MessageType kType = MessageType::kProfile;
    bool isProfiling = false;
    uint32_t procCount = 0;
    std::string_view lines;
    void Layout(auto& wire) { wire(isProfiling, procCount, lines); }
};

// Output.

using Text = OneField<MessageType::kText, std::string_view>;
using ClearControl = OneField<MessageType::kClearControl, std::string_view>;
using Link = OneField<MessageType::kLink, std::string_view>;

template <MessageType kMessageType>
struct TwoTexts {
    static constexpr MessageType kType = kMessageType;
    std::string_view first;
    std::string_view second;
    void Layout(auto& wire) { wire(first, second); }
};

/// The text, then the control.
using ControlText = TwoTexts<MessageType::kControlText>;
/// The control, then its parameters.
using WindowSet = TwoTexts<MessageType::kWindowSet>;
/// The window, then its copy's name.
using WindowClone = TwoTexts<MessageType::kWindowClone>;

struct Browse {
    static constexpr MessageType kType = MessageType::kBrowse;
    std::string_view document;
    std::string_view options;
    bool closes = false;  ///< There is no document, as opposed to an empty one.
    void Layout(auto& wire) {
        wire(document, options);
        if (wire.HasMore()) wire(closes);
    }
};

struct WindowShow {
    static constexpr MessageType kType = MessageType::kWindowShow;
    std::string_view window;
    uint8_t show = 1;
    void Layout(auto& wire) {
        wire(window);
        if (wire.HasMore()) wire(show);
    }
};

/// A value by its own tag.
struct TaggedValue {
    ValueTag tag = ValueTag::kNull;
    uint32_t datum = 0;
    void Layout(auto& wire) {
        wire.template As<uint8_t>(tag);
        wire(datum);
    }
};

struct ShowImage {
    static constexpr MessageType kType = MessageType::kImage;
    uint32_t image = kNoId;
    uint32_t appearance = kNoId;
    ObjectCode loc;
    std::vector<TaggedValue> visContents;  ///< For worlds of version 512 and later.
    void Layout(auto& wire) {
        wire.RecordId(image);
        wire.RecordId(appearance);
        wire(loc);
        if (wire.HasMore()) wire.template Counted<uint16_t>(visContents);
    }
};

/// A value as the client shows it. Any other tag than those below stands for null, and lists nest only so deep.
template <int kDepthLeft = 2>
struct ShownValue {
    ValueTag tag = ValueTag::kNull;
    uint32_t datum = 0;
    uint16_t serial = 0;
    uint32_t appearance = kNoId;
    std::string_view text;
    std::vector<std::conditional_t<kDepthLeft == 0, uint8_t, ShownValue<kDepthLeft - 1>>> items;
    bool withItems = true;  ///< Not sent: programs before version 507 read a list's tag alone.

    void Layout(auto& wire) {
        wire.template As<uint8_t>(tag);
        switch (tag) {
            case ValueTag::kObj:
            case ValueTag::kMob:
                wire.RecordId(datum);
                wire(serial);
                return wire.RecordId(appearance);
            case ValueTag::kTurf:
                wire(datum);  // Its place on the map.
                return wire.RecordId(appearance);
            case ValueTag::kArea: wire.RecordId(datum); return wire.RecordId(appearance);
            case ValueTag::kResource:
            case ValueTag::kNumber: return wire(datum);
            case ValueTag::kString: return wire(text);
            case ValueTag::kList:
                if (withItems) wire.template Counted<uint16_t>(items);
                return;
            default: return;
        }
    }
};

struct ControlObject {
    static constexpr MessageType kType = MessageType::kControlObject;
    ShownValue<> object;
    std::string_view control;
    void Layout(auto& wire) { wire(object, control); }
};

enum class FlickSource : uint8_t { kState = 0, kIcon = 1, kStateAndIcon = 2 };
enum class FlickTarget : uint8_t { kMob = 0, kTurf = 1, kObj = 2, kArea = 4, kImage = 13 };

struct Flick {
    static constexpr MessageType kType = MessageType::kFlick;
    FlickSource source = FlickSource::kState;
    std::string_view state;
    ResourceId icon = kNoId;  ///< With `kState`, the target's own.
    FlickTarget targetKind = FlickTarget::kMob;
    uint32_t target = kNoId;
    uint16_t serial = 0;  ///< Of an obj or mob.
    void Layout(auto& wire) {
        wire(source);
        if (source != FlickSource::kIcon) wire(state);
        if (source != FlickSource::kState) wire(icon);
        wire(targetKind, target);
        if (source == FlickSource::kState) wire(icon);
        if (wire.HasMore(serial != 0)) wire(serial);
    }
};

enum class MissileTarget : uint8_t { kPlace = 0, kMob = 1, kObj = 2 };

struct Missile {
    static constexpr MessageType kType = MessageType::kMissile;
    uint32_t appearance = kNoId;
    uint16_t startX = 0;
    uint16_t startY = 0;
    uint16_t startZ = 0;
    MissileTarget targetKind = MissileTarget::kPlace;
    uint32_t target = kNoId;
    uint16_t endX = 0;
    uint16_t endY = 0;
    uint16_t endZ = 0;
    uint32_t packedStart = 0;  ///< As the id of an `ObjectCodeKind::kPackedValue`.
    /// Older worlds end before the end, which is then the start, or after any later field.
    void Layout(auto& wire) {
        wire(appearance, startX, startY, targetKind);
        if (targetKind != MissileTarget::kPlace) wire(target);
        if (!wire.HasMore()) {
            endX = startX;
            endY = startY;
        }
        wire.WhileMore(endX, endY, startZ, endZ, packedStart);
    }
};

// Requests, each answered under its id.

struct Prompt {
    static constexpr MessageType kType = MessageType::kPrompt;
    std::string_view title;
    std::string_view defaultText;
    std::string_view question;
    InputTypes types;
    uint8_t range = 0;
    SourceKind source = SourceKind::kNone;  ///< With `kList` or `kWorld`, a typed name must be looked up first.
    uint32_t request = 0;
    void Layout(auto& wire) {
        wire(question, title, defaultText);
        wire.TypeMask(types);
        wire(range, source, request);
    }
};

struct Alert {
    static constexpr MessageType kType = MessageType::kAlert;
    uint32_t request = 0;
    std::string_view message;
    std::string_view title;
    std::vector<std::string_view> buttons;  ///< Those not given are empty.
    void Layout(auto& wire) {
        wire(request, message, title);
        wire.template Counted<uint16_t>(buttons);
    }
};

struct WindowQuery {
    static constexpr MessageType kType = MessageType::kWindowQuery;
    std::string_view control;
    std::string_view parameters;
    uint32_t request = 0;
    bool asksExistence = false;
    void Layout(auto& wire) { wire(control, parameters, request, asksExistence); }
};

struct Page {
    static constexpr MessageType kType = MessageType::kPage;
    uint32_t request = 0;
    std::string_view message;
    std::vector<std::string_view> recipients;
    std::string_view options;
    void Layout(auto& wire) {
        wire(request, message);
        wire.template Counted<uint16_t>(recipients);
        wire(options);
    }
};

struct Import {
    static constexpr MessageType kType = MessageType::kImport;
    uint32_t request = 0;
    std::string_view name;
    void Layout(auto& wire) { wire(request, name); }
};

struct MeasureText {
    static constexpr MessageType kType = MessageType::kMeasureText;
    std::string_view text;
    std::string_view style;
    uint16_t width = 0;
    uint32_t request = 0;
    void Layout(auto& wire) { wire(text, style, width, request); }
};

struct SoundQuery {
    static constexpr MessageType kType = MessageType::kSoundQuery;
    uint32_t request = 0;
    void Layout(auto& wire) { wire(request); }
};

struct Render {
    static constexpr MessageType kType = MessageType::kRender;
    uint32_t request = 0;
    TaggedValue object;
    void Layout(auto& wire) { wire(request, object); }
};

struct PlatformCall {
    static constexpr MessageType kType = MessageType::kPlatformCall;
    bool sets = false;
    uint32_t request = 0;
    std::string_view api;
    std::string_view name;
    std::string_view value;
    void Layout(auto& wire) { wire(sets, request, api, name, value); }
};

struct CancelRequest {
    static constexpr MessageType kType = MessageType::kCancelRequest;
    uint32_t request = 0;
    CancelCode code = CancelCode::kPrompt;
    void Layout(auto& wire) { wire(request, code); }
};

// Answers.

struct LookupResult {
    static constexpr MessageType kType = MessageType::kLookup;
    ObjectCode match;  ///< Null when nothing matched.
    uint32_t remainingIndex = 0;
    void Layout(auto& wire) { wire(match, remainingIndex); }
};

struct Completions {
    static constexpr MessageType kType = MessageType::kCompletion;
    std::vector<std::string_view> names;
    void Layout(auto& wire) { wire.template Counted<uint16_t>(names); }
};

/// The answer to a started world's report: the port of the world that started it, 0 while it has none.
struct MasterPortAnswer {
    static constexpr MessageType kType = MessageType::kProbe;
    uint32_t port = 0;
    void Layout(auto& wire) { wire(port); }
};

struct TopicAnswer {
    static constexpr MessageType kType = MessageType::kWorldTopic;
    ValueTag tag = ValueTag::kNull;
    float number = 0;
    std::string_view text;
    void Layout(auto& wire) {
        wire.template As<uint8_t>(tag);
        if (tag == ValueTag::kNumber) wire(number);
        if (tag == ValueTag::kString) wire(text);
    }
};

struct VerbArgument {
    InputTypes types;
    uint8_t range = 0;
    SourceKind source = SourceKind::kNone;
    void Layout(auto& wire) {
        wire.TypeMask(types);
        wire(range, source);
    }
};

struct VerbDefinition {
    static constexpr MessageType kType = MessageType::kVerbDefinition;
    uint32_t verb = kNoId;
    bool exists = false;
    std::string_view name;
    std::string_view desc;
    std::string_view category;
    uint8_t range = 0;
    SourceKind source = SourceKind::kNone;
    ProcFlags flags;
    int8_t invisibility = 0;  ///< Only with flags that need the long form.
    std::vector<VerbArgument> arguments;

    void Layout(auto& wire) {
        wire.VerbId(verb);
        exists = wire.HasMore(exists);
        if (!exists) return;
        constexpr uint32_t kLongForm = ToUnderlying(ProcFlag::kLongForm);
        auto shortFlags = static_cast<uint8_t>(std::min(flags.Bits(), kLongForm));
        wire(name, desc, category, range, source, shortFlags);
        if (shortFlags & kLongForm) {
            wire(flags, invisibility);
        } else {
            flags = ProcFlags::FromBits(shortFlags);
        }
        wire.template Counted<uint8_t>(arguments);
    }
};

template <MessageType kMessageType>
struct AtomAppearance {
    static constexpr MessageType kType = kMessageType;
    uint32_t id = kNoId;
    uint32_t appearance = kNoId;
    void Layout(auto& wire) {
        wire.RecordId(id);
        wire.RecordId(appearance);
        if (uint8_t spare = 0; kType == MessageType::kMobAppearance) wire.WhileMore(spare);
    }
};

using MobAppearance = AtomAppearance<MessageType::kMobAppearance>;
using ObjAppearance = AtomAppearance<MessageType::kObjAppearance>;
using AreaAppearance = AtomAppearance<MessageType::kAreaAppearance>;
using GroupList = IdList<MessageType::kGroupList>;
using MobGone = IdList<MessageType::kMobGone>;
using ObjGone = IdList<MessageType::kObjGone>;
using AreaGone = IdList<MessageType::kAreaGone>;

struct IdArrayItems {
    static constexpr MessageType kType = MessageType::kIdArray;
    uint32_t id = kNoId;
    std::vector<uint32_t> items;
    void Layout(auto& wire) {
        wire.RecordId(id);
        wire.IdsUntilEnd(items);
    }
};

struct ClientAppearance {
    static constexpr MessageType kType = MessageType::kClientAppearance;
    uint32_t appearance = kNoId;
    int16_t pixelX = 0;
    int16_t pixelY = 0;
    int16_t pixelW = 0;
    int16_t pixelZ = 0;
    /// Older worlds end after the appearance, or after the view's offset.
    void Layout(auto& wire) {
        wire.RecordId(appearance);
        if (wire.WhileMore(pixelX)) wire(pixelY);
        if (wire.WhileMore(pixelW)) wire(pixelZ);
    }
};

/// A map update in which nothing has changed.
struct EmptyMapUpdate {
    static constexpr MessageType kType = MessageType::kMapUpdate;
    uint8_t flags = 0;
    uint16_t count = 0;
    void Layout(auto& wire) { wire(flags, count); }
};

}  // namespace orvak::to_client
