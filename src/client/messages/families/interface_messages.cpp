// The world's messages to the player's interface: browser pages, the parameters of controls and the questions about
// them, objects shown in a control, map text to measure, the sounds that play, requests that the world withdraws,
// profile results, pages, links and the map's facing. The questions are answered at once.

#include <bit>
#include <string>
#include <vector>

#include "api/zalk_client.h"
#include "client/messages/atom_reading.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "net/protocol/appearance_message.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "skin/values/param.h"
#include "utils/bytes/checksums.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {

namespace {

using namespace to_client;

/// A document for the browser waits while files that the world asked the client to run are still coming.
void HandleBrowse(ZalkClientCore& client, const NetMsg& message) {
    if (!client.worldSession.runWhenReceived.empty()) return client.dispatcher.DeferRun(message);
    std::optional<Browse> browse = ReadMessage<Browse>(client, message);
    if (!browse) return;
    std::string options(browse->options);
    StripTextCodes(options);
    if (browse->closes && browse->document.empty()) return client.owner.Browse_CIO(std::nullopt, options);
    std::string document(browse->document);
    StripTextCodes(document);
    client.owner.Browse_CIO(document, options);
}

void HandleWindowSet(ZalkClientCore& client, const NetMsg& message) {
    std::optional<WindowSet> set = ReadMessage<WindowSet>(client, message);
    if (!set) return;
    const std::vector<IParam> params = StringToParams(set->second);
    std::vector<std::string> texts;
    for (const IParam& param : params) texts.push_back(ParamsToString(std::span(&param, 1)));
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    client.owner.SetInterfaceParams_CIO(set->first, views);
}

/// The answer to a question about a control: whether it exists, or the values of the parameters asked for.
void AnswerWindowQuery(ZalkClientCore& client, const WindowQuery& query) {
    if (query.asksExistence) {
        SendToWorld(client, to_server::WindowAnswer{.text = client.owner.InterfaceExists_CIO(query.control),
                                                    .request = query.request});
        return;
    }
    std::vector<IParam> params = StringToParams(query.parameters);
    std::vector<std::string> values;
    for (const IParam& param : params) values.emplace_back(param.name.View());
    client.owner.GetInterfaceParams_CIO(query.control, values);
    std::string answer;
    if (params.size() == 1) {
        StringEditor escaped;
        escaped.AddQXEscaped(values[0]);
        answer = escaped.View();
    } else if (!params.empty()) {
        for (size_t index = 0; index < params.size(); ++index) params[index].value = values[index];
        answer = ParamsToString(params);
    }
    SendToWorld(client, to_server::WindowAnswer{.text = answer, .request = query.request});
}

void HandleWindowQuery(ZalkClientCore& client, const NetMsg& message) {
    std::optional<WindowQuery> query = ReadMessage<WindowQuery>(client, message);
    if (query) AnswerWindowQuery(client, *query);
}

void HandleControlObject(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ControlObject> shown = ReadMessage<ControlObject>(client, message);
    if (!shown) return;
    std::string text;
    const Cid object = ReadShownValue(client, shown->object, &text);
    if (object.kind == CidKind::kText) return client.owner.Output_CIO(text + "\n", shown->control);
    client.owner.OutputObject_CIO(object.kind, object.index, shown->control);
}

void AnswerMeasure(ZalkClientCore& client, const MeasureText& measure) {
    int32_t bounds[2] = {measure.width, 0};
    const bool measured = client.owner.MeasureMaptext_CIO(measure.text, bounds, measure.style);
    to_server::TextMeasured answer{.request = measure.request};
    if (measured) {
        answer.width = static_cast<int16_t>(bounds[0]);
        answer.height = static_cast<int16_t>(bounds[1]);
    }
    SendToWorld(client, answer);
}

void HandleMeasureText(ZalkClientCore& client, const NetMsg& message) {
    std::optional<MeasureText> measure = ReadMessage<MeasureText>(client, message);
    if (measure) AnswerMeasure(client, *measure);
}

void HandleSoundQuery(ZalkClientCore& client, const NetMsg& message) {
    std::optional<SoundQuery> query = ReadMessage<SoundQuery>(client, message);
    if (!query) return;
    std::vector<SoundChannelInfo> channels;
    to_server::SoundReport report{.request = query->request};
    if (client.owner.SoundQuery_CIO(channels)) {
        for (const SoundChannelInfo& channel : channels) {
            // The front end fills the fields and the world reads them; they go as they are.
            report.sounds.push_back({.channel = static_cast<int16_t>(channel.channel),
                                     .file = channel.file,
                                     .repeat = channel.repeat,
                                     .offset = std::bit_cast<float>(channel.offset),
                                     .length = std::bit_cast<float>(channel.length),
                                     .wait = std::bit_cast<float>(channel.volume),
                                     .status = channel.status});
        }
    }
    SendToWorld(client, std::move(report));
}

void HandleCancelRequest(ZalkClientCore& client, const NetMsg& message) {
    std::optional<CancelRequest> cancel = ReadMessage<CancelRequest>(client, message);
    if (!cancel) return;
    const uint32_t request = cancel->request;
    switch (cancel->code) {
        case CancelCode::kPrompt: return client.console.RemovePromptsById(request, false);
        case CancelCode::kAlert: return client.console.RemovePromptsById(request, true);
        case CancelCode::kWindowQuery: SendToWorld(client, to_server::WindowAnswer{.request = request}); return;
        case CancelCode::kTextMeasure: SendToWorld(client, to_server::TextMeasured{.request = request}); return;
        case CancelCode::kSoundQuery: SendToWorld(client, to_server::SoundReport{.request = request}); return;
        case CancelCode::kPlatformCall: return client.connection.steamRequests.Cancel(request);
        case CancelCode::kRender:
            // A picture that has gone out already answered the request.
            if (!client.pictures.IsRenderPending(request)) return;
            client.pictures.EndRender(request);
            SendToWorld(client, to_server::Rendered{.request = request});
            return;
    }
}

void HandleProfileResults(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ProfileResults> results = ReadMessage<ProfileResults>(client, message);
    if (!results) return;
    const bool hasOverhead = client.world.server.build >= kProfileOverheadSinceBuild;
    const size_t fieldCount = hasOverhead ? 6 : 5;
    std::vector<ProfileInfo> procs;
    for (const std::string_view line : SplitText(results->lines, '\n')) {
        if (procs.size() >= results->procCount) break;
        const std::vector<std::string_view> fields = SplitText(line, ',');
        if (fields.size() < fieldCount) continue;
        auto number = [&](size_t field) { return std::strtof(std::string(fields[field]).c_str(), nullptr); };
        procs.push_back(
            {.path = fields[0],
             .selfTime = number(1),
             .totalTime = number(2),
             .realTime = number(3),
             .overtime = hasOverhead ? number(4) : 0.0F,
             .calls = static_cast<uint32_t>(std::strtoul(std::string(fields[fieldCount - 1]).c_str(), nullptr, 10))});
    }
    client.owner.ProfileResults_CIO(results->isProfiling, procs);
}

/// A world waits for the answer to a page; while no hub is in use, the page could not be sent.
void HandlePage(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Page> page = ReadMessage<Page>(client, message);
    if (page) SendToWorld(client, to_server::PageStatus{.request = page->request});
}

void HandleClientDir(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ClientDir> dir = ReadMessage<ClientDir>(client, message);
    if (!dir) return;
    client.world.SetViewDirection(dir->value);
    client.world.viewChanged = client.world.displayChanged = true;
}

/// The world names a thing whose look changed: an obj or a mob that the client holds takes its new appearance, and
/// an appearance that is gone is asked for again when it is next wanted.
void HandleLookChanged(ZalkClientCore& client, const NetMsg& message) {
    std::optional<LookChanged> changed = ReadMessage<LookChanged>(client, message);
    if (!changed) return;
    ClientWorld& world = client.world;
    switch (changed->kind) {
        case ValueTag::kObj:
        case ValueTag::kMob: {
            const MovableKind kind = changed->kind == ValueTag::kObj ? MovableKind::kObj : MovableKind::kMob;
            if (!changed->hasAppearance || !world.GetMovable(kind, changed->id)) return;
            world.SetMovableAppearance(kind, changed->id, changed->serial, changed->appearance);
            client.dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kAppearance));
            return;
        }
        case ValueTag::kAppearance:
            if (ClientAppearance* record = world.Appearances().Get(changed->id)) {
                record->states.Set(AppearanceState::kRequested);
                world.pendingRequest = true;
            }
            return;
        default: return;
    }
}

/// A world asks for what Steam knows of the player.
void HandlePlatformCall(ZalkClientCore& client, const NetMsg& message) {
    std::optional<PlatformCall> call = ReadMessage<PlatformCall>(client, message);
    if (call) client.connection.steamRequests.Answer(*call);
}

/// Answers a request for an object's picture that is still open: with the picture once its icons have loaded, as a
/// resource that the world has when it has the same file, and with no picture when it cannot be drawn.
void RunRenderRequest(ZalkClientCore& client, uint32_t request, Cid object) {
    ObjectPictures& pictures = client.pictures;
    if (!pictures.IsRenderPending(request)) return;
    PixBits picture;
    const int drawn = pictures.RenderIconsToImage(object, picture, true);
    if (drawn == ObjectPictures::kIconsPending &&
        pictures.WhenIconsLoad([&client, request, object] { RunRenderRequest(client, request, object); })) {
        return;
    }
    pictures.EndRender(request);
    to_server::Rendered answer{.request = request};
    std::optional<IconFileBytes> png;
    if (drawn == ObjectPictures::kDrawnPicture) png = writePixels(IconType::kPng, picture);
    if (png) {
        answer.crc = Crc32Update(kCrc32Start, ByteView(*png));
        const uint32_t known = client.resources.FindIndex(answer.crc);
        if (known != kNoClientId) {
            answer.resource = known;
        } else {
            answer.picture = ByteView(*png);
        }
    }
    SendToWorld(client, answer);
}

void HandleRenderRequest(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Render> render = ReadMessage<Render>(client, message);
    if (!render) return;
    client.pictures.BeginRender(render->request);
    RunRenderRequest(client, render->request, RefTagToCid(render->object.tag, render->object.datum));
}

constexpr MessageHandler kRows[] = {
    {MessageType::kBrowse, HandleBrowse},
    {MessageType::kWindowSet, HandleWindowSet},
    {MessageType::kWindowQuery, HandleWindowQuery},
    {MessageType::kControlObject, HandleControlObject},
    {MessageType::kMeasureText, HandleMeasureText},
    {MessageType::kSoundQuery, HandleSoundQuery},
    {MessageType::kCancelRequest, HandleCancelRequest},
    {MessageType::kProfile, HandleProfileResults},
    {MessageType::kPage, HandlePage},
    {MessageType::kClientDir, HandleClientDir},
    {MessageType::kLookChanged, HandleLookChanged},
    {MessageType::kPlatformCall, HandlePlatformCall},
    {MessageType::kRender, HandleRenderRequest},
};

}  // namespace

extern const MessageFamily kInterfaceMessages = kRows;

}  // namespace orvak::client
