/*
 * Routes what a script puts out, first by the kind of target and then by the kind of value. Output
 * tries a savefile, then a file on disk, and leaves the rest to OutputToPlayers, whose chain of
 * tests picks text, a file, an image, a sound or a described object. The senders get client
 * indexes from RecipientsOf and look each one up again just before use, passing over those that no
 * longer lead to a client.
 */
#include "server/players/output/output.h"

#include <algorithm>

#include "net/protocol/to_client.h"
#include "server/model/hosting/server_log.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/file_sending.h"
#include "server/players/output/shown_values.h"
#include "server/players/output/text_files.h"
#include "server/storage/savefiles/savefile_entries.h"
#include "utils/game_text/text_codes.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {

std::string AsOutputLine(std::string_view text) {
    constexpr size_t kCodeLength = 2;
    // The smaller of the two lengths keeps the subtraction from going below zero. A text of 5
    // bytes is split at 3, and one of 1 byte at 0. When the code is found it is cut off, and no
    // line feed is added.
    const size_t codeAt = text.size() - std::min(text.size(), kCodeLength);
    return StartsWithTextCode(text.substr(codeAt), TextCode::kContinueLine) ? std::string(text.substr(0, codeAt))
                                                                            : std::string(text) + '\n';
}

namespace {

/// What a player on a terminal is shown in place of a link, around its address.
constexpr std::string_view kTerminalLinkStart = "The world sends you on to ";
constexpr std::string_view kTerminalLinkEnd = ", which a terminal cannot follow.\n";

/// Encodes the message once, and only if anybody is there to get it.
template <typename Fields>
void SendToTarget(Value target, Fields fields) {
    const std::vector<ClientId> recipients = RecipientsOf(target);
    if (recipients.empty()) return;
    const Message message = EncodeMessage(std::move(fields));
    for (const ClientId index : recipients) {
        if (ServerClient* client = GetServerClient(index)) SendToClient(*client, message);
    }
}

void AppendLineToFile(Value file, std::string_view text) {
    if (!AppendTextToFile(text, file.datum, LineEnd::kAdded)) RuntimeError("bad output");
}

// Lets one list name both players and files. Only its direct items count; a list inside it is not
// opened.
void AppendLineToListedFiles(Value target, std::string_view text) {
    const ListRecord* list = GetList(target);
    const auto isFile = [](Value item) { return item.Is(ValueTag::kFile); };
    if (!list || std::ranges::none_of(std::span(list->items, list->length), isFile)) return;
    for (const Value item : ItemsOf(target)) {
        if (isFile(item)) AppendLineToFile(item, text);
    }
}

void OutputText(Value target, std::string_view text, std::string_view control) {
    const std::string line = AsOutputLine(text);
    control.empty() ? SendToTarget(target, to_client::Text{line})
                    : SendToTarget(target, to_client::ControlText{line, control});
    // The files get `text` and not `line`, because AppendLineToFile asks for a line end of its
    // own.
    AppendLineToListedFiles(target, text);
}

void OutputObject(Value target, Value object, std::string_view control) {
    // The target is used again after the object has been described and encoded, so it is kept
    // alive until then.
    const RootedValue heldTarget(target);
    ValueArray texts;
    to_client::ControlObject message{DescribeValue(object, texts), control};
    const Message full = EncodeMessage(message);
    std::optional<Message> older;
    for (const ClientId index : RecipientsOf(heldTarget.Get())) {
        ServerClient* client = GetServerClient(index);
        if (!client) continue;
        // The simpler form is made only when the first client that needs it turns up, and is then
        // shared. `full` is already encoded, so changing `message` in place does not affect it.
        if (!ReadsShownLists(*client) && !older) {
            FitShownValueForOlderClients(message.object);
            older = EncodeMessage(message);
        }
        SendToClient(*client, ReadsShownLists(*client) ? full : *older);
    }
}

void OutputFile(Value target, Value file, Value control) {
    // A sound is played even when a control was named; the control matters only for other files.
    if (IsSoundType(ResourceKindOfValue(file))) return PlaySoundDatum(target, file);
    SendFileToTarget(target, file, IdIfType(control, ValueTag::kString), FileAction::kOutputFile);
}

bool IsSoundDatum(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    return datum && datum->flags.Has(TypeFlag::kSound);
}

bool ReadsAsText(Value value) {
    return value.IsNumber() || value.Is(ValueTag::kClient) || value.Is(ValueTag::kProc) || IsTypePathTag(value.tag);
}

void OutputToPlayers(Value target, Value value, Value control) {
    const std::string_view controlName = StringText(IdIfType(control, ValueTag::kString));
    if (value.IsString()) return OutputText(target, StringText(value.datum), controlName);
    // Null clears the named control. Without a control it prints an empty line, since AsOutputLine
    // turns "" into a single line feed.
    if (ValueBaseKind(value.tag) == ValueTag::kNull) {
        return controlName.empty() ? OutputText(target, "", "")
                                   : SendToTarget(target, to_client::ClearControl{controlName});
    }
    if (ReadsAsText(value)) return OutputText(target, FormatOneValue(value), controlName);
    if (value.Is(ValueTag::kResource) || value.Is(ValueTag::kFile)) return OutputFile(target, value, control);
    if (value.Is(ValueTag::kImage)) return OutputImage(target, value);
    // Has to come before the test for datums in general, which would describe the sound as an
    // object and not play it.
    if (IsSoundDatum(value)) return PlaySoundDatum(target, value);
    if (value.Is(ValueTag::kDatum) || IsAtomTag(value.tag) || IsListTag(value.tag)) {
        return OutputObject(target, value, controlName);
    }
    RuntimeError("bad output value");
}

}  // namespace

void Output(Value target, Value value, Value control) {
    // True means that the savefile has dealt with the value, so nothing else may be tried.
    if (OutputToSavefile(target, value)) return;
    if (!target.Is(ValueTag::kFile)) return OutputToPlayers(target, value, control);
    // A sound put out to a file on disk writes nothing.
    if (!IsSoundDatum(value)) AppendLineToFile(target, ValueDisplayText(value));
}

void SendLinkToTarget(Value target, StringId address) {
    const RootedValue heldTarget(target);
    const std::string_view text = StringText(address);
    const Message link = EncodeMessage(to_client::Link{text});
    for (const ClientId index : RecipientsOf(heldTarget.Get())) {
        ServerClient* client = GetServerClient(index);
        if (!client) continue;
        if (!client->kindBits.Has(ConnectionKind::kTelnet)) {
            SendToClient(*client, link);
            continue;
        }
        // A terminal follows no link: the player is shown where it leads, and the world's log says so.
        SendToClient(*client, EncodeMessage(to_client::Text{StrCat(kTerminalLinkStart, text, kTerminalLinkEnd)}));
        // The address is a view, which need not end in a null character, so its length is passed
        // along with it.
        ServerLogPrintf("%s plays on a terminal, which cannot follow a link: shown the address %.*s\n",
                        client->keyText.c_str(), static_cast<int>(text.size()), text.data());
    }
}

void SendFileToTarget(Value target, Value file, StringId name, FileAction action) {
    const RootedValue heldTarget(target);
    // Done once ahead of the loop, since it may run script code that should not run again for each
    // client. A value that yields no resource, such as a file name or a savefile, is offered as it
    // is.
    const Value stored = ResourceOfObject(file);
    const FileOffer offer{stored.IsNull() ? file : stored, StringText(name), action};
    for (const ClientId index : RecipientsOf(heldTarget.Get())) {
        if (ServerClient* client = GetServerClient(index)) OfferFileToClient(*client, offer);
    }
}

void PreloadResources(Value target, std::span<const Value> arguments) {
    to_client::PreloadResources message;
    uint32_t keepTime = 0;
    // Read from the last argument to the first, so that a number applies to the files before it.
    // With a, b, 50, c the loop meets c while the time is still 0, then 50, then b and a, and the
    // items are sent as c 0, b 50, a 50. A file with no number after it gets 0.
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
        if (argument->IsNumber()) keepTime = static_cast<uint32_t>(FloatToInt32Clamped(argument->AsNumber()));
        if (const ResourceId file = StoreFileValue(*argument); file != kNoId) message.items.push_back({file, keepTime});
    }
    if (!message.items.empty()) SendToTarget(target, std::move(message));
}

}  // namespace orvak::server
