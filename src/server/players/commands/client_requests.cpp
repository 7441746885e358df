/*
 * Asks players' programs for answers that waiting procs need, and turns what comes back into the
 * values those procs resume with. A request id ties it together: it goes out in the message, keys
 * the entry in `client.questions` when there is a rule to hold the answer to, and keys the reply
 * wait. An incoming answer is matched to its wait by kind, id and client, checked or converted,
 * and then resolves the wait. When a wait ends, its close callback forgets the question, and a
 * cancelled one may also be withdrawn from the program.
 */
#include "server/players/commands/client_requests.h"

#include <algorithm>

#include "net/protocol/to_client.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/players/client_messages.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/commands/steam_requests.h"
#include "server/players/commands/verb_commands.h"
#include "utils/game_text/text_codes.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

// Only the kinds listed here are withdrawn from the program when their wait is cancelled. A
// `kReply` wait has no code, so its cancellation sends nothing and leaves no mark in
// `withdrawnRequests`.
constexpr std::pair<WaitKind, CancelCode> kCancelCodes[] = {
    {WaitKind::kPrompt, CancelCode::kPrompt},           {WaitKind::kAlert, CancelCode::kAlert},
    {WaitKind::kWindowQuery, CancelCode::kWindowQuery}, {WaitKind::kTextMeasure, CancelCode::kTextMeasure},
    {WaitKind::kSoundQuery, CancelCode::kSoundQuery},   {WaitKind::kPlatformCall, CancelCode::kPlatformCall},
    {WaitKind::kRender, CancelCode::kRender},
};

// Runs for every ended wait of a client that still exists. Erasing is harmless for kinds that
// never stored a question. A cancelled request is remembered as withdrawn, so that `IsAwaited`
// forgives the answers already on their way instead of saying goodbye to the client.
void CloseRequest(ServerClient& client, const ReplyWait& wait, WaitEnd end) {
    client.questions.erase(wait.key);
    if (end != WaitEnd::kCancelled) return;
    for (const auto& [kind, code] : kCancelCodes) {
        if (kind != wait.kind) continue;
        client.withdrawnRequests.insert(wait.key);
        SendToClient(client, to_client::CancelRequest{wait.key, code});
    }
}

// The client is part of the source, so the same request id coming from another player names a
// different source.
ReplySource AnswerOf(const ServerClient& client, WaitKind kind, uint32_t request) {
    return {kind, request, client.AsValue()};
}

void Resolve(const ServerClient& client, WaitKind kind, uint32_t request, Value answer) {
    ResolveReplyValue(AnswerOf(client, kind, request), answer);
}

/// A program that answers what it was never asked, or answers twice, has lost its way and is let go. The answers to
/// a request that the world withdrew are dropped.
bool IsAwaited(const ServerClient& client, WaitKind kind, uint32_t request) {
    // The goodbye may destroy the client, so a caller must return on false without touching it
    // again.
    if (FindReplyWait(AnswerOf(client, kind, request))) return true;
    if (!client.withdrawnRequests.contains(request)) SendGoodbye(client.index, GoodbyeReason::kKilled);
    return false;
}

// Needs `question.message` to be set, and sends it before the question is moved into the map.
// False means that nothing was sent or stored and no wait exists; that is so until the client has
// had a mob, and once its link is gone.
bool Ask(ServerClient& client, WaitKind kind, uint32_t request, OpenQuestion question, Value candidates) {
    if (!client.newDone || !client.IsLoggedIn() || !client.link) return false;
    SendToClient(client, *question.message);
    client.questions[request] = std::move(question);
    WaitForClient(client, kind, request, {}, candidates);
    return true;
}

/// Null unless a proc is waiting for this client to answer it.
const OpenQuestion* FindQuestion(const ServerClient& client, WaitKind kind, uint32_t request) {
    // Both halves must exist, the stored question and the wait of that kind. The pointer reaches
    // into `client.questions`, so it dies when the wait ends and `CloseRequest` erases the entry.
    const auto found = client.questions.find(request);
    return found != client.questions.end() && FindReplyWait(AnswerOf(client, kind, request)) ? &found->second : nullptr;
}

// The wait is dereferenced unchecked: call this only after `FindQuestion` has returned a question
// for the same request.
Value CandidatesOfPrompt(const ServerClient& client, uint32_t request) {
    return FindReplyWait(AnswerOf(client, WaitKind::kPrompt, request))->data;
}

// Looks the question up anew, since the wait may have ended while the answer was being read. A
// question without a message, as a savefile request has, cannot be repeated, so its proc resumes
// with null rather than waiting on.
void AskAgain(ServerClient& client, WaitKind kind, uint32_t request) {
    const OpenQuestion* question = FindQuestion(client, kind, request);
    if (!question) return;
    question->message ? SendToClient(client, Message(*question->message)) : Resolve(client, kind, request, kNullValue);
}

// Null when the datum cannot be created. A file that the server does not have becomes a reference
// to `kNoId`.
OwnedValue NewSoundDatum(const to_server::PlayingSound& playing) {
    OwnedValue sound = CreateInstanceNoNew(kNullValue, TypePathToValue(FixedName::kSoundPath));
    if (sound->IsNull()) return sound;
    const bool hasFile = world.resources->GetFile(playing.file) != nullptr;
    SetObjVar(sound.Get(), FixedName::kFile, MakeRefValue(hasFile ? playing.file : kNoId, ValueTag::kResource));
    const std::pair<StringId, float> numbers[] = {
        {FixedName::kChannel, playing.channel}, {FixedName::kRepeat, playing.repeat},
        {FixedName::kWait, playing.wait},       {FixedName::kOffset, playing.offset},
        {FixedName::kLen, playing.length},      {FixedName::kStatus, playing.status}};
    // A number is set only where the datum has a variable of that name.
    for (const auto& [name, number] : numbers) {
        if (FindVarValue(sound.Get(), name)) SetObjVar(sound.Get(), name, MakeNumberValue(number));
    }
    return sound;
}

/// The picture goes by the CRC of its own bytes, whatever the client claims.
ResourceId StoreRendering(const to_server::Rendered& answer) {
    // Without bytes the answer names a resource, which counts only if the server has its file.
    // Bytes that the cache will not take also end in `kNoId`.
    if (answer.picture.empty()) return world.resources->GetFile(answer.resource) ? answer.resource : kNoId;
    const std::optional<uint32_t> crc = world.resources->WritableCache().AddBytes(answer.picture, "", RscType::kPng);
    return crc ? world.resources->GetId(CacheFile{*crc, RscType::kPng}) : kNoId;
}

}  // namespace

void WaitForClient(const ServerClient& client, WaitKind kind, uint32_t request, CallFlags flags, Value data) {
    // The callback holds a ticket and not the reference, because the client may be gone by the
    // time the wait ends; then there is nothing left to close.
    const auto close = [ticket = ClientTicket(client)](const ReplyWait& wait, WaitEnd end) {
        if (ServerClient* asked = ticket.Find()) CloseRequest(*asked, wait, end);
    };
    WaitForReply(
        {.kind = kind, .key = request, .data = data, .client = client.AsValue(), .flags = flags, .onEnd = close});
}

bool AskPrompt(ServerClient& client, const PromptTexts& texts, ArgumentRule rule, Value candidates) {
    const uint32_t request = NextReplyWaitSlot();
    const to_client::Prompt prompt{texts.title, texts.defaultText, texts.question, rule.types,
                                   rule.range,  rule.source,       request};
    return Ask(client, WaitKind::kPrompt, request, {.rule = rule, .message = EncodeMessage(prompt)}, candidates);
}

bool AskAlert(ServerClient& client, std::string_view message, std::string_view title, std::span<const Value> buttons) {
    const uint32_t request = NextReplyWaitSlot();
    to_client::Alert alert{request, message, title};
    OpenQuestion question;
    for (const Value button : buttons) {
        // The program is sent every button, blank ones too, but only those with text can be
        // answers. For "Yes", "" and "No" the alert carries three buttons and the question keeps
        // two. If all are blank, nothing is asked and the result is false.
        alert.buttons.push_back(StringText(IdIfType(button, ValueTag::kString)));
        if (!alert.buttons.back().empty()) question.buttons.emplace_back(button);
    }
    question.message = EncodeMessage(std::move(alert));
    return !question.buttons.empty() && Ask(client, WaitKind::kAlert, request, std::move(question), kNullValue);
}

// Bypasses `Ask`, so it does not require a finished login. It stores no message, which makes an
// unusable answer final. For a client that is not native or has no link it returns without
// starting a wait.
void AskForSavefile(ServerClient& client, std::string_view name, CallFlags flags) {
    if (!client.IsNative() || !client.link) return;
    const uint32_t request = NextReplyWaitSlot();
    SendToClient(client, to_client::Import{request, name});
    client.questions[request] = {.rule = {{InputType::kFile, InputType::kNull}}};
    WaitForClient(client, WaitKind::kPrompt, request, flags);
}

void TakePromptAnswer(ServerClient& client, const to_server::PromptAnswer& answer) {
    const OpenQuestion* question = FindQuestion(client, WaitKind::kPrompt, answer.request);
    if (!question) return;
    // Reading the argument may end the client or the question. Hence the ticket, the copy of the
    // rule and the rooted candidates, all taken beforehand; `question` must not be used after the
    // read.
    const ClientTicket ticket(client);
    const ArgumentRule rule = question->rule;
    const RootedValue candidates(CandidatesOfPrompt(client, answer.request));
    const RootedValue value(ReadCommandArgument(client, answer.answer, candidates.Get()));
    if (!ticket.Find()) return;

    if (CanUseArgument(client, value.Get(), rule, candidates.Get())) {
        Resolve(client, WaitKind::kPrompt, answer.request, value.Get());
    } else {
        AskAgain(client, WaitKind::kPrompt, answer.request);
    }
}

void TakeAlertAnswer(ServerClient& client, const to_server::AlertAnswer& answer) {
    const OpenQuestion* question = FindQuestion(client, WaitKind::kAlert, answer.request);
    if (!question) return;
    for (const OwnedValue& button : question->buttons) {
        // Texts are compared with their codes stripped from both sides, but the proc gets the
        // button value that it passed in. Of two buttons that read alike the first wins. The loop
        // must stop at once, as resolving erases the question whose buttons it walks.
        if (WithoutTextCodes(StringText(button->datum)) != WithoutTextCodes(answer.button)) continue;
        return Resolve(client, WaitKind::kAlert, answer.request, button.Get());
    }
    AskAgain(client, WaitKind::kAlert, answer.request);
}

void TakeWindowAnswer(ServerClient& client, const to_server::WindowAnswer& answer) {
    if (!IsAwaited(client, WaitKind::kWindowQuery, answer.request)) return;
    Resolve(client, WaitKind::kWindowQuery, answer.request, InternStringValue(answer.text));
}

// There is no `IsAwaited` check here, so an unexpected status does not cost the client its
// connection.
void TakePageStatus(ServerClient& client, const to_server::PageStatus& answer) {
    Resolve(client, WaitKind::kReply, answer.request,
            answer.status == answer.kFailed ? kNullValue : MakeNumberValue(answer.status));
}

void TakeFileReceipt(ServerClient& client, const to_server::FileReceived& answer) {
    // Text takes precedence over the code: code 200 with "ok" gives "ok", code 200 alone gives
    // 200, and a negative code without text gives null.
    const Value code = answer.code < 0 ? kNullValue : MakeNumberValue(answer.code);
    Resolve(client, WaitKind::kReply, answer.request, answer.text.empty() ? code : InternStringValue(answer.text));
}

// Takes an index because the client may have left before the failure is known. The proc sees 0,
// the same as for a receipt with code 0 and no text.
void FileSendFailed(ClientId index, uint32_t request) {
    if (const ServerClient* client = GetServerClient(index))
        Resolve(*client, WaitKind::kReply, request, MakeNumberValue(0));
}

void TakeTextMeasure(ServerClient& client, const to_server::TextMeasured& answer) {
    if (!IsAwaited(client, WaitKind::kTextMeasure, answer.request)) return;
    // Null only when both sides are unknown. A width of 120 and a height of 16 give the text
    // "120x16".
    const bool isKnown = answer.width != answer.kUnknown || answer.height != answer.kUnknown;
    const std::string size =
        StrFormat("%ux%u", static_cast<uint32_t>(answer.width), static_cast<uint32_t>(answer.height));
    Resolve(client, WaitKind::kTextMeasure, answer.request, isKnown ? InternStringValue(size) : kNullValue);
}

void TakeSoundReport(ServerClient& client, const to_server::SoundReport& answer) {
    if (!IsAwaited(client, WaitKind::kSoundQuery, answer.request)) return;
    // The source is taken before the datums are built, so the client is not read afterwards. A
    // report with no sounds gives an empty list, not null.
    const ReplySource source = AnswerOf(client, WaitKind::kSoundQuery, answer.request);
    ValueArray sounds;
    for (const to_server::PlayingSound& playing : answer.sounds) sounds.Push(NewSoundDatum(playing).Get());
    ResolveReplyValue(source, NewList(sounds).Get());
}

void TakeRendering(ServerClient& client, const to_server::Rendered& answer) {
    if (!IsAwaited(client, WaitKind::kRender, answer.request)) return;
    ResolveReplyValue(AnswerOf(client, WaitKind::kRender, answer.request),
                      MakeRefValue(StoreRendering(answer), ValueTag::kResource));
}

void TakePlatformAnswer(ServerClient& client, const to_server::PlatformAnswer& answer) {
    using enum to_server::PlatformCallKind;
    // Runs on every platform message, before its kind is looked at.
    ProcessServerSteamRequests();
    // These two are requests from the program rather than answers. They are returned as unhandled
    // under the program's own id, and no wait is touched.
    if (answer.kind == kGet || answer.kind == kSet) {
        return SendToClient(client, to_server::PlatformAnswer{kUnhandled, answer.request});
    }
    if (answer.kind == kUnhandled) return Resolve(client, WaitKind::kPlatformCall, answer.request, kNullValue);
    // Other kinds are ignored and leave the wait open. An answer that is not tagged as a string is
    // taken as a number.
    if (answer.kind != kAnswer) return;
    Resolve(client, WaitKind::kPlatformCall, answer.request,
            answer.tag == ValueTag::kString ? InternStringValue(answer.text) : MakeNumberValue(answer.number));
}

// With no open question the name is still answered, against no types and no candidates. The
// candidates are fetched only when the question was found, as `CandidatesOfPrompt` requires.
void AnswerPromptName(ServerClient& client, uint32_t request, std::string_view text, NamePurpose purpose) {
    const OpenQuestion* question = FindQuestion(client, WaitKind::kPrompt, request);
    AnswerTypedName(client, text, question ? question->rule.types : InputTypes(),
                    question ? CandidatesOfPrompt(client, request) : kNullValue, purpose);
}

}  // namespace orvak::server

namespace orvak::server {

// Completes against the types and candidates of the prompt itself, and gives no names once it is
// closed. The candidates stay rooted while they are searched.
std::vector<std::string> PromptChoiceNames(ServerClient& client, uint32_t request, std::string_view text) {
    const OpenQuestion* question = FindQuestion(client, WaitKind::kPrompt, request);
    if (!question) return {};
    const RootedValue candidates(CandidatesOfPrompt(client, request));
    return CollectCompletionNames({text, question->rule.types, client.mob.Get()}, candidates.Get());
}

// Finds the single choice that the text names, under the same types and candidates as
// `PromptChoiceNames`. It does not resolve the prompt, and returns an empty value if the prompt is
// no longer open.
OwnedValue PromptChoiceNamed(ServerClient& client, uint32_t request, std::string_view text) {
    const OpenQuestion* question = FindQuestion(client, WaitKind::kPrompt, request);
    if (!question) return {};
    const RootedValue candidates(CandidatesOfPrompt(client, request));
    return MatchObjectByText({text, question->rule.types, client.mob.Get()}, candidates.Get()).value;
}

}  // namespace orvak::server
