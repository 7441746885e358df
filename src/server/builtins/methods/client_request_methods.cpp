// The methods of a client that its program answers. One whose request cannot be sent gives null at once.

#include "net/protocol/to_client.h"
#include "server/builtins/method_table.h"
#include "server/builtins/methods/steam_reads.h"
#include "server/model/tables/lists.h"
#include "server/model/values/value_text.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_requests.h"
#include "server/players/map/map_sending.h"
#include "server/players/output/file_sending.h"
#include "server/players/view/shown_objects.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

// Of the world, and of the player's program.
constexpr uint32_t kQueriesSince = 513;
constexpr uint32_t kPlatformCallsSince = 514;
constexpr uint32_t kRenderSince = 515;
// Compared with the client's build and not its version. An older build is not asked, but reads
// that the server answers itself still work for it.
constexpr uint32_t kFirstBuildWithPlatformCalls = 1549;

// Null when `src` has no client or when its program is older than `version`; the methods then give
// null without waiting. The default of 0 accepts any version.
ServerClient* ClientSince(const MethodCall& call, uint32_t version = 0) {
    ServerClient* client = GetClientOfValue(call.Src());
    return client && client->clientVersion >= version ? client : nullptr;
}

OwnedValue SendPage(MethodCall& call) {
    const ValueArray named = ItemsOf(call[1]);
    to_client::Page page{.message = call.Text(0), .options = call.Text(2)};
    for (const Value recipient : named) {
        // A client counts as a recipient when it is the argument itself. Inside a list of
        // recipients it is skipped, while other items are tried for a key.
        const bool counts = !recipient.Is(ValueTag::kClient) || recipient == call[1];
        const std::string_view key = StringText(counts ? KeyIdOfValue(recipient) : kNoId);
        // Recipients without a key are dropped. If none is left, nothing is asked and the call
        // gives null at once.
        if (!key.empty()) page.recipients.push_back(key);
    }
    ServerClient* client = ClientSince(call);
    if (client && !page.recipients.empty()) AskClient(*client, WaitKind::kReply, std::move(page), call.Flags());
    return {};
}

OwnedValue Export(MethodCall& call) {
    ServerClient* client = ClientSince(call);
    // With one argument, that is the file. With two, the name comes first and the file second.
    const bool isNamed = call.Arguments().size() > 1;
    const Value file = call[isNamed ? 1 : 0];
    // A savefile is offered without the name. The slot is drawn before the offer goes out, so that
    // the offer and the wait below carry the same number.
    const FileOffer offer{file, isNamed && !file.Is(ValueTag::kSavefile) ? call.Text(0) : "", FileAction::kExport,
                          NextReplyWaitSlot()};
    // Waits only if the offer went out; otherwise the proc would wait for a reply that nobody will
    // send.
    if (client && OfferFileToClient(*client, offer))
        WaitForClient(*client, WaitKind::kReply, offer.request, call.Flags());
    return {};
}

OwnedValue Import(MethodCall& call) {
    if (ServerClient* client = ClientSince(call)) AskForSavefile(*client, call.Text(0), call.Flags());
    return {};
}

OwnedValue SoundQuery(MethodCall& call) {
    ServerClient* client = ClientSince(call, kQueriesSince);
    if (client) AskClient(*client, WaitKind::kSoundQuery, to_client::SoundQuery{}, call.Flags());
    return {};
}

// Collects the arguments of `MeasureText` in whatever order they come. Text and style are optional
// so that one not given can be told from an empty one.
struct TextToMeasure {
    std::optional<std::string> text;
    std::optional<std::string> style;
    uint16_t width = 0;

    /// The first number is the width, wherever it stands.
    void TakePositional(Value argument) {
        if (argument.IsNumber() && width == 0) {
            // Clamped to 16 bits, so 70000 becomes 65535. Once a width is set, a later number is
            // treated as text: for 32 and then 5, the width is 32 and the text is made from 5.
            width = FloatToU16Clamped(argument.AsNumber());
        } else if (!text) {
            text = ValueNameText(argument);
        } else if (style) {
            RuntimeError("unexpected arg");
        } else if (argument.IsString()) {
            style = StringText(argument.datum);
        }
    }

    // A named argument replaces what an earlier one has set, and an unknown name is a runtime
    // error.
    void TakeNamed(StringId name, Value argument) {
        switch (name) {
            case FixedName::kText: text = ValueNameText(argument); break;
            case FixedName::kStyle: style = StringText(IdIfType(argument, ValueTag::kString)); break;
            case FixedName::kWidth: width = FloatToU16Clamped(ValueToFloat(argument)); break;
            default: RuntimeError(StrCat("bad arg name '", StringText(name), "'"));
        }
    }
};

OwnedValue MeasureText(MethodCall& call) {
    TextToMeasure wanted;
    for (size_t index = 0; index < call.Arguments().size(); ++index) {
        // The items of an argument list include the names. For `arglist("abc", width = 32)` they
        // are `abc`, which has no association and is taken by position, and `width`, which leads
        // to 32.
        const Value named = call[index].IsString() ? call.Named(call.String(index)) : kNullValue;
        named.IsNull() ? wanted.TakePositional(call[index]) : wanted.TakeNamed(call.String(index), named);
    }
    ServerClient* client = ClientSince(call, kQueriesSince);
    // An empty text gives null. A missing one does not equal the empty string, so it goes on to
    // the next line and gives `0x0` without asking the client.
    if (!client || wanted.text == "") return {};
    if (!wanted.text) return TextResult("0x0");
    AskClient(*client, WaitKind::kTextMeasure,
              to_client::MeasureText{*wanted.text, wanted.style.value_or(""), wanted.width});
    return {};
}

OwnedValue RenderIcon(MethodCall& call) {
    ServerClient* client = ClientSince(call, kRenderSince);
    if (!client || call.Arguments().empty()) return {};
    const Value object = call[0];
    // The row of this method accepts an argument list, but the body refuses it with an error.
    if (call.HasArgumentList()) {
        RuntimeError("arglist is not supported");
    } else if (call.Arguments().size() > 1) {
        RuntimeError("unexpected arg");
    } else if (!client->link || !client->AnswersRequests()) {
        return {};
    } else {
        // The request may wait for the update that describes the object.
        const ClientTicket ticket(*client);
        const uint32_t request = NextReplyWaitSlot();
        // Sending may cost the server this client, so the old pointer must not be used afterwards.
        // The ticket looks the client up again, and if it is gone there is no wait.
        if (!SendRenderRequest(*client, object, request)) {
            RuntimeError("bad client");
        } else if (ServerClient* asked = ticket.Find()) {
            WaitForClient(*asked, WaitKind::kRender, request);
        }
    }
    return {};
}

/// Of a named argument, its value.
Value ArgumentAt(const MethodCall& call, size_t index) {
    // The place in the list decides, not the name: `CallPlatform` takes the api from index 0, the
    // name from index 1 and the value from index 2, whatever the arguments are called.
    const Value named = call[index].IsString() ? call.Named(call.String(index)) : kNullValue;
    return named.IsNull() ? call[index] : named;
}

OwnedValue CallPlatform(MethodCall& call) {
    const auto textAt = [&](size_t index) { return StringText(IdIfType(ArgumentAt(call, index), ValueTag::kString)); };
    // One body serves both the read and the write, and the name of the call tells them apart.
    const bool sets = call.Name() == FixedName::kSetApi;
    const std::string value = sets ? ValueDisplayText(ArgumentAt(call, 2)) : "";
    const to_client::PlatformCall request{.sets = sets, .api = textAt(0), .name = textAt(1), .value = value};

    ServerClient* client = ClientSince(call);
    // An argument that is not a string reads as empty text, so it ends here as well.
    if (!client || request.api.empty() || request.name.empty()) return {};
    // A write without the value to write asks nothing.
    if (sets && call.Arguments().size() < 3) return {};
    // Comes before the check of the build because these reads need nothing from the player's
    // program.
    if (!sets && IsServerSteamRead(*client, request.api, request.name)) {
        // One key serves both the read and the wait, so that an answer that comes later can be
        // matched to this call. An answer that is already there is returned without a wait.
        const uint32_t key = NextReplyWaitSlot();
        std::optional<OwnedValue> answer = ReadServerSteamData(*client, key, request.api, request.name);
        if (answer) return std::move(*answer);
        WaitForReply({.kind = WaitKind::kPlatformCall, .key = key, .flags = call.Flags()});
        return {};
    }
    if (client->clientBuild >= kFirstBuildWithPlatformCalls)
        AskClient(*client, WaitKind::kPlatformCall, request, call.Flags());
    return {};
}

// Rows that leave out the last fields take plain arguments and have no minimum version.
constexpr BuiltinMethod kMethods[] = {
    {FixedName::kSendPage, Receiver::kClient, SendPage},
    {FixedName::kExport, Receiver::kClient, Export},
    {FixedName::kImport, Receiver::kClient, Import},
    {FixedName::kSoundQuery, Receiver::kClient, SoundQuery, Takes::kPlainArguments, kQueriesSince},
    {FixedName::kMeasureText, Receiver::kClient, MeasureText, Takes::kArgumentList, kQueriesSince},
    {FixedName::kRenderIcon, Receiver::kClient, RenderIcon, Takes::kArgumentList, kRenderSince},
    {FixedName::kGetApi, Receiver::kClient, CallPlatform, Takes::kArgumentList, kPlatformCallsSince},
    {FixedName::kSetApi, Receiver::kClient, CallPlatform, Takes::kArgumentList, kPlatformCallsSince},
};

}  // namespace

// The result is a span over the rows, so they must live as long as the program does.
MethodRows ClientRequestMethods() {
    return kMethods;
}

}  // namespace orvak::server
