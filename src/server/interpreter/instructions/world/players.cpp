// What a proc sends to players, and what it asks them.

#include "net/protocol/to_client.h"
#include "server/builtins/lists/list_access.h"
#include "server/builtins/lists/parameter_lists.h"
#include "server/interpreter/operation.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/tables/lists.h"
#include "server/model/values/value_text.h"
#include "server/players/clients/client_lists.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_requests.h"
#include "server/players/commands/client_values.h"
#include "server/players/output/output.h"
#include "server/players/view/stat_panels.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

void Stat(Operation& op) {
    // Unlike the two panel handlers below, this passes on the client of usr without looking it up
    // or testing it first.
    StatLine(GetClientOfUsr(op.Usr()), op.TextId(0), op[1]);
}

void StatPanelLine(Operation& op) {
    ServerClient* client = GetServerClient(GetClientOfUsr(op.Usr()));
    // When usr has no connected client, the line is dropped without an error.
    if (client) AddClientStat(*client, op.TextId(0), op.TextId(1), op[2]);
}

void StatPanel(Operation& op) {
    ServerClient* client = GetServerClient(GetClientOfUsr(op.Usr()));
    // The flag is set just when there is a client and the panel was selected, so a proc can skip
    // working out lines that would not be shown.
    op.SetTestFlag(client && SelectStatPanel(*client, op.TextId(0)));
}

/// The settings come one by one, or as the one list of a call that names them. A list is no sound file, so the one
/// cannot be taken for the other.
void OutputSoundArguments(Operation& op) {
    // Operand 0 is the target, and what follows it is the sound.
    const std::span<const Value> settings = op.Arguments().subspan(1);
    if (settings.size() == 1 && GetList(settings[0])) return PlaySoundToTargetNamed(op[0], settings[0]);
    PlaySoundToTarget(op[0], settings);
}

void OutputSound(Operation& op) {
    PlaySoundDatum(op[0], op[1]);
}

void OutputLink(Operation& op) {
    // A null link sends nothing and is no error, while other values that aren't text are.
    if (op[1].IsNull()) return;
    op[1].IsString() ? SendLinkToTarget(op[0], op[1].datum) : RuntimeError("bad url");
}

/// A file of any kind, or an object that can make one of itself.
bool IsFileValue(Value value) {
    // For a datum the type flag alone decides, so a datum without it is refused here and never
    // reaches the tag tests below.
    if (const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum))) return datum->flags.Has(TypeFlag::kRscFile);
    return value.Is(ValueTag::kResource) || value.Is(ValueTag::kFile) || value.Is(ValueTag::kInternalObject);
}

template <FileAction kAction>
void OutputFile(Operation& op) {
    // Null and text are let through as well as files; anything else is refused before something is
    // sent.
    if (!op[1].IsNull() && !op[1].IsString() && !IsFileValue(op[1])) return RuntimeError("bad file");
    SendFileToTarget(op[0], op[1], op.TextId(2), kAction);
}

void OutputBrowse(Operation& op) {
    const bool isPage = op[1].IsNull() || op[1].IsString();
    if (!isPage && !IsFileValue(op[1])) return RuntimeError("bad output value");
    // The kind of value chooses the action: null or text is shown as a page, and a file value goes
    // out as a file.
    SendFileToTarget(op[0], op[1], op.TextId(2), isPage ? FileAction::kBrowseText : FileAction::kBrowseFile);
}

/// Unlike a page for `browse`, a text names no file here.
void OutputBrowseResource(Operation& op) {
    if (!IsFileValue(op[1])) return RuntimeError("bad resource file");
    SendFileToTarget(op[0], op[1], op.TextId(2), FileAction::kBrowseResource);
}

void OutputLoadResource(Operation& op) {
    // The count is tested because subspan(1) on an empty span is undefined. With just a target,
    // the span of resources is empty.
    if (op.Count() > 0) PreloadResources(op[0], op.Arguments().subspan(1));
}

void Missile(Operation& op) {
    // The operands are not in the order SendMissile takes: what the missile looks like comes first
    // in the instruction and last in the call.
    SendMissile(op[1], op[2], GetValueAppearanceId(op[0]));
}

void FlickState(Operation& op) {
    Flick(op[0], op[1]);
}

/// The target may be left out, and is then `usr`.
void Alert(Operation& op) {
    // Text in operand 0 means that no target was given, and everything else moves down by one.
    // With a target, the two texts are operands 1 and 2 and the buttons 3 to 5; without one, they
    // are 0 and 1 and 2 to 4.
    const size_t first = op[0].IsString() ? 0 : 1;
    ServerClient* client = GetClientOfValue(ClientOfTarget(first == 0 ? op.Usr() : op[0]));
    // There has to be a first button, so a false value there is replaced by the fixed text; the
    // other two are passed on as they are.
    const Value buttons[] = {ValueIsTrue(op[first + 2]) ? op[first + 2] : MakeStringValue(FixedName::kOk),
                             op[first + 3], op[first + 4]};
    // When nobody can be asked, the proc gets the first button at once, as if it had been pressed.
    // When the question was asked, no value is returned here.
    if (!client || !AskAlert(*client, op.Text(first), op.Text(first + 1), buttons)) op.Return(buttons[0]);
}

// What a prompt asks, in one fixed order, so that Prompt needn't know how each opcode arranges its
// operands.
struct PromptArguments {
    Value target;
    Value question;
    Value title;
    Value fallback;
};

PromptArguments ReadPromptArguments(const Operation& op) {
    constexpr size_t kCount = 4;
    // The arguments are the last four operands, since some forms put type bits or a list before
    // them. There must be at least four, or last() is undefined.
    const std::span<const Value> given = op.Arguments().last(kCount);
    // Text in front and a false value at the end mean that the target was left out. The operands
    // "Name?", "Title", "Bob" and null ask usr, and `rest` starts at the first of them; with a mob
    // in front, `rest` starts at the second.
    const bool asksUsr = given[0].IsString() && ValueIsFalse(given[3]);
    const Value target = asksUsr ? op.Usr() : given[0];
    const std::span<const Value> rest = given.subspan(asksUsr ? 0 : 1);
    // The old form has title, default, question where the newer ones have question, title,
    // default.
    if (op.GetOpcode() == Opcode::kPromptOld) return {target, rest[2], rest[0], rest[1]};
    return {target, rest[0], rest[1], rest[2]};
}

/// Without `as` or `in`, the answer is to be of the default's kind.
ArgumentRule ReadPromptRule(const Operation& op, Value fallback) {
    // The dynamic form has its types worked out at run time and carries them in operand 0; the
    // others have them fixed in word 0. The source and the remaining byte come from words in all
    // forms.
    const uint32_t typeBits = op.GetOpcode() == Opcode::kPromptDynamic ? FloatToU32Clamped(op.Number(0)) : op.Word(0);
    ArgumentRule rule{InputTypes::FromBits(typeBits), static_cast<SourceKind>(op.Word(2)),
                      static_cast<uint8_t>(op.Word(1))};
    // A rule that picks from a list or the world, or that names a type besides null and anything,
    // is complete and isn't changed by the default.
    const bool hasList = rule.source == SourceKind::kList || rule.source == SourceKind::kWorld;
    if (hasList || !rule.types.Without({InputType::kNull, InputType::kAnything}).IsEmpty()) return rule;

    // Set adds to the types already there, so permission for null is kept. A text default asks for
    // text, and so does a null one without a source; a number or atom asks for its own kind. Any
    // other default leaves the rule as it was.
    if (fallback.IsString() || (fallback.IsNull() && rule.source == SourceKind::kNone)) {
        rule.types.Set(InputType::kText);
    } else if (fallback.IsNumber() || IsAtomTag(fallback.tag)) {
        rule.types.Set(TypeBitOfTag(fallback.tag));
    }
    return rule;
}

void Prompt(Operation& op) {
    const ArgumentRule rule = ReadPromptRule(op, ReadPromptArguments(op).fallback);
    const std::string defaultText = ValueDisplayText(ReadPromptArguments(op).fallback);
    const PromptArguments given = ReadPromptArguments(op);
    Value candidates = rule.source == SourceKind::kWorld ? kWorldContents : kNullValue;
    // In the dynamic form operand 0 is taken by the type bits, so the list is operand 1.
    if (rule.source == SourceKind::kList) candidates = op[op.GetOpcode() == Opcode::kPromptDynamic ? 1 : 0];

    ServerClient* client = FindClientOfPlayer(given.target);
    const bool allowsNull = rule.types.Has(InputType::kNull);
    // An empty list leaves nothing to choose, which matters just when null isn't an acceptable
    // answer either.
    const bool hasNoAnswer = rule.source == SourceKind::kList && !allowsNull && GetValueListLength(candidates) == 0;
    // kDeletedValue is a marker and not an answer: PromptCheck turns it into the "empty prompt
    // list" error.
    if (client && hasNoAnswer) return op.Return(kDeletedValue);

    const auto text = [](Value value) { return StringText(IdIfType(value, ValueTag::kString)); };
    // Once the question has been asked, the handler ends without a value. The lines below are for
    // a player who isn't there or a prompt that couldn't be asked.
    if (client && AskPrompt(*client, {text(given.title), text(given.question), defaultText}, rule, candidates)) return;
    // The default stands in for the answer, but a null default is acceptable just when the rule
    // allows null; otherwise the proc gets an error.
    if (given.fallback.IsNull() && !allowsNull) return RuntimeError("bad client");
    op.Return(given.fallback);
}

void PromptCheck(Operation& op) {
    // Lets an answer through unchanged and stops the proc on the marker that Prompt returns for an
    // empty list.
    op[0].Is(ValueTag::kDeleted) ? RuntimeError("empty prompt list") : op.Return(op[0]);
}

/// 1 when sent; a player who is not there gets nothing, and 0, and the proc goes on. A player may leave between any two
/// lines of a proc, so a window call that ended the proc there, with "bad client", would cut short whatever the proc
/// still had to do for everyone else; the 0 says that nothing was sent to whoever wants to know.
template <typename Fields>
void SendWindowMessage(Operation& op, Fields fields) {
    // The client is looked up anew for each message, and `fields` is sent before the result is
    // returned.
    ServerClient* client = FindClientOfPlayer(op[0]);
    if (client) SendToClient(*client, fields);
    op.ReturnTruth(client != nullptr);
}

void WinSet(Operation& op) {
    // A list of settings is first joined into parameter text. The string is a local of this
    // handler, so it lives until the message has been sent.
    const std::string parameters = IsListTag(op[2].tag) ? ListToParams(op[2]) : std::string(op.Text(2));
    SendWindowMessage(op, to_client::WindowSet{op.Text(1), parameters});
}

void WinClone(Operation& op) {
    SendWindowMessage(op, to_client::WindowClone{op.Text(1), op.Text(2)});
}

void WinShow(Operation& op) {
    SendWindowMessage(op, to_client::WindowShow{op.Text(1), FloatToU8Clamped(op.Number(2))});
}

void QueryWindow(Operation& op) {
    ServerClient* client = FindClientOfPlayer(op[0]);
    // Here a missing player is an error, in contrast to SendWindowMessage, because the proc wants
    // an answer and there is nobody to give one.
    if (!client) return RuntimeError("bad client");
    // Both queries use the same message; asksExistence tells the client which of the two was
    // meant.
    const to_client::WindowQuery query{
        .control = op.Text(1), .parameters = op.Text(2), .asksExistence = op.GetOpcode() == Opcode::kWinExists};
    // A client whose newDone isn't set yet is not asked, and the handler then ends without an
    // error or a value.
    if (client->newDone) AskClient(*client, WaitKind::kWindowQuery, query);
}

// Several opcodes share a handler. Prompt and QueryWindow look at the opcode to tell their forms
// apart, so a new row for either needs a check of those comparisons too.
constexpr HandlerRow kRows[] = {
    {Opcode::kStat, Stat},
    {Opcode::kStatPanelLine, StatPanelLine},
    {Opcode::kStatPanel, StatPanel},
    {Opcode::kOutputSoundRepeat, OutputSoundArguments},
    {Opcode::kOutputSoundArgs, OutputSoundArguments},
    {Opcode::kOutputSound, OutputSound},
    {Opcode::kOutputLink, OutputLink},
    {Opcode::kOutputFtp, OutputFile<FileAction::kSave>},
    {Opcode::kOutputRun, OutputFile<FileAction::kRun>},
    {Opcode::kOutputKey, OutputFile<FileAction::kKey>},
    {Opcode::kOutputBrowse, OutputBrowse},
    {Opcode::kOutputBrowseOptions, OutputBrowse},
    {Opcode::kOutputBrowseRsc, OutputBrowseResource},
    {Opcode::kOutputLoadResource, OutputLoadResource},
    {Opcode::kMissile, Missile},
    {Opcode::kFlick, FlickState},
    {Opcode::kAlert, Alert},
    {Opcode::kPromptOld, Prompt},
    {Opcode::kPrompt, Prompt},
    {Opcode::kPromptDynamic, Prompt},
    {Opcode::kPromptCheck, PromptCheck},
    {Opcode::kWinSet, WinSet},
    {Opcode::kWinClone, WinClone},
    {Opcode::kWinShow, WinShow},
    {Opcode::kWinGet, QueryWindow},
    {Opcode::kWinExists, QueryWindow},
};

}  // namespace

HandlerRows PlayerInstructions() {
    return kRows;
}

}  // namespace orvak::server
