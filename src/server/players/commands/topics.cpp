#include "server/players/commands/topics.h"

#include <memory>
#include <utility>

#include "net/keys/key_coding.h"
#include "net/protocol/to_client.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/tags.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/players/builtin_services.h"
#include "server/players/client_messages.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_calls.h"
#include "server/procs/reply_waits.h"
#include "utils/addresses/query_params.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

constexpr uint32_t kSrcParameterSince = 289;
constexpr char kGenderSeparator = '|';

/// Whose topic `world/Topic` has just been called for.
std::optional<ClientTicket> topicAsker;

/// The topics of other worlds that this world has yet to answer.
uint32_t owedWorldAnswers = 0;

/// One topic that another world waits for: owed until its answer is given or the proc that would give it is gone.
class OwedWorldAnswer {
public:
    OwedWorldAnswer() { ++owedWorldAnswers; }
    ~OwedWorldAnswer() { Settle(); }
    OwedWorldAnswer(const OwedWorldAnswer&) = delete;
    OwedWorldAnswer& operator=(const OwedWorldAnswer&) = delete;

    void Settle() {
        if (std::exchange(owed, false)) --owedWorldAnswers;
    }

private:
    bool owed = true;
};

struct TopicOrigin {
    std::string address;
    std::string topic;
    bool isMaster = false;
};

/// An address and port are what any program of the master's machine can give; only a link whose hello proved it speaks
/// for the master.
bool SpeaksForMaster(ServerClient& client, std::string_view origin) {
    if (client.speaksForMaster) return true;
    if (!std::exchange(client.claimedMaster, true)) {
        ServerLogPrintf(
            "World topic from %.*s names the master's address, but its link did not prove to be the master's\n",
            static_cast<int>(origin.size()), origin.data());
    }
    return false;
}

/// The master passes on the topics of outsiders, which have none of its rights.
TopicOrigin FindOrigin(ServerClient& client, const to_server::WorldTopic& request) {
    TopicOrigin origin{client.address, std::string(WithoutTopicMark(request.topic))};
    if (request.port != 0) origin.address += StrFormat(":%u", request.port);
    if (hosting.masterAddress.empty() || origin.address != hosting.masterAddress) return origin;
    if (!SpeaksForMaster(client, origin.address)) return origin;

    QueryParams params;
    params.ParseParamStr(origin.topic);
    if (params.GetParam("_proxy") != "Tolvane.forward") return {origin.address, origin.topic, true};
    return {std::string(params.GetParam("origin_addr")),
            std::string(WithoutTopicMark(params.GetParam("origin_query")))};
}

/// The asking world's host key, read as a login's key is read; empty when there is none or it cannot be read.
std::string TopicKey(ByteView certificate) {
    if (certificate.empty()) return {};
    const std::optional<KeyMessage> key = DecodeKeyMessage(certificate, StringText(world.settings.key));
    return key ? key->text.substr(0, key->text.find(kGenderSeparator)) : std::string();
}

OwnedValue ListOfTexts(std::span<const std::string_view> texts) {
    ValueArray items;
    for (const std::string_view text : texts) items.Push(InternStringValue(text));
    return NewList(items);
}

void WorldTopicDone(ServerClient& client, Value result) {
    const bool isPlain = result.IsString() || result.IsNumber();
    if (client.topicIsPing && (!isPlain || ValueIsFalse(result))) {
        result = MakeNumberValue(static_cast<float>(CompletedLoginCount() + 1));
    } else if (!isPlain) {
        if (ValueIsTrue(result)) ServerLogPrintf("Return value from world.Topic() must be a number, text, or null\n");
        result = kNullValue;
    }
    const std::string_view text = StringText(IdIfType(result, ValueTag::kString));
    SendToClient(client, to_client::TopicAnswer{result.tag, ValueToFloat(result), text});
}

Value FindReferencedObject(std::string_view text) {
    return text.empty() ? kNullValue : FindTaggedValue(text);
}

/// The pairs of the topic from `offset` on, or a CGI visitor's as the request gave them. They are read from the topic
/// as the world interned it where that is the topic as it came, so that a long value at its end shares its bytes.
OwnedValue TopicParameters(const ServerClient& client, std::string_view topic, StringId interned, size_t offset) {
    if (hosting.cgi && ValueIsTrue(client.cgiObject.Get())) {
        const Value posted = GetVarValueQuiet(client.cgiObject.Get(), FixedName::kParams);
        if (ValueIsTrue(posted)) return OwnedValue(posted);
    }
    const std::string_view text = topic.substr(offset);
    if (text.starts_with('/')) offset += std::min(text.find_first_of("?#"), text.size() - 1) + 1;
    return StringText(interned) == topic ? ParamsToList(interned, offset) : ParamsToList(topic.substr(offset));
}

Value SrcParameter(Value parameters) {
    const ListRecord* list = WorldVersion() >= kSrcParameterSince ? GetList(parameters) : nullptr;
    const Value text = list ? GetListAssociation(*list, MakeStringValue(FixedName::kSrc)) : kNullValue;
    return FindReferencedObject(StringText(IdIfType(text, ValueTag::kString)));
}

}  // namespace

std::string_view WithoutTopicMark(std::string_view topic) {
    return topic.substr(topic.starts_with('#') || topic.starts_with('?'));
}

void CallClientTopic(const ServerClient& client, std::string_view topic, ProcCallback callback) {
    const size_t referenceLength = topic.starts_with('[') ? topic.find(']') + 1 : 0;
    const Value named = FindReferencedObject(topic.substr(0, referenceLength));
    const size_t restAt = named.IsNull() ? 0 : referenceLength;

    ValueArray arguments;
    const StringId interned = InternString(topic);
    arguments.Push(MakeStringValue(interned));
    arguments.Push(TopicParameters(client, topic, interned, restAt).Get());
    if (!named.IsNull()) {
        arguments.Push(named);
        arguments.Push(InternStringValue(topic.substr(restAt)));
    } else if (const Value source = SrcParameter(arguments[1]); !source.IsNull()) {
        arguments.Push(source);
    }
    const RootedSpan rooted(arguments);
    const Value receiver = ValueIsTrue(client.cgiObject.Get()) ? client.cgiObject.Get() : client.AsValue();
    ValueDecRef(CallProcByName({.usr = client.mob.Get(), .flags = CallFlag::kProcs, .callback = std::move(callback)},
                               FixedName::kTopic, receiver, arguments));
}

void HandleWorldTopic(ServerClient& client, const to_server::WorldTopic& request) {
    const ClientTicket ticket(client);
    const ClientId index = client.index;
    client.kindBits.Set(ConnectionKind::kWorldLink);
    if (!client.link->AdmitsWorldTopic()) return KillClient(index);
    if (!ticket.Find()) return;

    const TopicOrigin origin = FindOrigin(client, request);
    client.topicIsPing = origin.isMaster && origin.topic == "ping";
    client.topicFile.reset();
    if (request.flags.Has(to_server::TopicFlag::kHasFile)) client.topicFile = TopicFile{request.fileCrc};
    client.topicKey = TopicKey(request.certificate);

    ValueArray arguments;
    arguments.Push(InternStringValue(origin.topic));
    arguments.Push(origin.address.empty() ? kNullValue : InternStringValue(origin.address));
    arguments.Push(origin.isMaster ? MakeTruthValue(true) : kNullValue);
    arguments.Push(request.flags.Has(to_server::TopicFlag::kHasKeys) ? ListOfTexts(request.keys).Get() : kNullValue);
    const RootedSpan rooted(arguments);
    const auto answer = [ticket, owed = std::make_shared<OwedWorldAnswer>()](Value result) {
        owed->Settle();
        if (ServerClient* asker = ticket.Find()) WorldTopicDone(*asker, result);
    };
    topicAsker = ticket;
    CallProcByName({.callback = answer}, FixedName::kTopic, kWorldValue, arguments);
    topicAsker.reset();
    if (origin.isMaster && origin.topic == "Del") RequestWorldShutdown();
}

bool OwesWorldAnswers() {
    return owedWorldAnswers > 0;
}

OwnedValue ImportTopicFile(CallFlags flags) {
    ServerClient* client = topicAsker ? topicAsker->Find() : nullptr;
    if (!client || !client->link || !client->topicFile || client->topicFile->isPending) return {};
    TopicFile& file = *client->topicFile;
    // The file is handed out once: a further Import in the same topic gets nothing.
    topicAsker.reset();
    if (const InCache<CacheEntry> known = world.resources->FindEntryByCrc(file.crc)) {
        return OwnedValue(MakeRefValue(world.resources->GetId(*known.item), ValueTag::kResource));
    }
    file.waitKey = NextReplyWaitSlot();
    file.isPending = WaitForReply({.kind = WaitKind::kReply, .key = file.waitKey, .flags = flags});
    if (file.isPending) client->link->ExpectTopicFile(file.crc);
    return {};
}

void DeliverTopicFile(ClientId index, ResourceId resource) {
    ServerClient* client = GetServerClient(index);
    if (!client || !client->topicFile || !std::exchange(client->topicFile->isPending, false)) return;
    ResolveReplyValue({WaitKind::kReply, client->topicFile->waitKey}, MakeRefValue(resource, ValueTag::kResource));
}

}  // namespace orvak::server
