// Every message of the game protocol through its decoder, in two wire formats: the first byte picks the message.

#include <tuple>

#include "harness/fuzz_input.h"
#include "net/protocol/appearance_message.h"
#include "net/protocol/handshake.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/sound_message.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"

namespace orvak {
namespace {

using Messages = std::tuple<
    to_client::Reconnect, to_client::Certified, to_client::MapUpdateAck, to_client::QuitAck, to_client::KeyConfirmed,
    to_client::CertificateRequest, to_client::SessionText, to_client::PortChanged, to_client::GoodbyeNotice,
    to_client::PlayerMob, to_client::ClientDir, to_client::ControlFreak, to_client::Ping, to_client::Pong,
    to_client::ClientScripts, to_client::ResourceList, to_client::ResourceNames, to_client::PreloadResources,
    to_client::UploadStored, to_client::ShortUploadStored, to_client::Text, to_client::ClearControl, to_client::Link,
    to_client::ControlText, to_client::WindowSet, to_client::WindowClone, to_client::MobAppearance,
    to_client::ObjAppearance, to_client::AreaAppearance, to_client::GroupList, to_client::MobGone, to_client::ObjGone,
    to_client::AreaGone, to_client::Goodbye, to_client::TickLag, to_client::WorldInfo, to_client::IconSize,
    to_client::MapGeometry, to_client::ClientSettings, to_client::SkinInfo, to_client::Skin, to_client::BrowseResource,
    to_client::ProfileResults, to_client::Browse, to_client::WindowShow, to_client::ShowImage, to_client::ControlObject,
    to_client::Flick, to_client::Missile, to_client::Prompt, to_client::Alert, to_client::WindowQuery, to_client::Page,
    to_client::Import, to_client::MeasureText, to_client::SoundQuery, to_client::Render, to_client::PlatformCall,
    to_client::CancelRequest, to_client::LookupResult, to_client::Completions, to_client::MasterPortAnswer,
    to_client::TopicAnswer, to_client::VerbDefinition, to_client::IdArrayItems, to_client::ClientAppearance,
    to_client::EmptyMapUpdate, to_client::AppearanceDefinition, to_client::AppearanceGone, to_client::ObjsDeleted,
    to_client::MobsDeleted, to_client::ObjsReset, to_client::MobsReset, to_client::MapWindow, to_client::MapWindowMoved,
    to_client::MapLevel, to_client::CellAreas, to_client::CellLookLists, to_client::SpanTurfs, to_client::SpanAreas,
    to_client::ImagesDeleted, to_client::ImageSync, to_client::CommandTexts, to_client::EyeAndMobs, to_client::ObjBatch,
    to_client::AreaMobs, to_client::AreaObjs, to_client::OwnContents, to_client::CellMarks, to_client::ChangedCells,
    to_client::VisualContents, to_client::AnimationSteps, to_client::ScreenObjects, to_client::StatPanels,
    to_server::Goodbye, to_server::Quit, to_server::Reconnect, to_server::ResourcesReady, to_server::PlayStarted,
    to_server::RebootRequest, to_server::MapUpdateAck, to_server::ForgetAreas, to_server::PlayEffects,
    to_server::UpdateSpacing, to_server::EffectsChanged, to_server::Ping, to_server::Pong, to_server::TextLine,
    to_server::ClientTopic, to_server::WorldLookup, to_server::WorldCompletion, to_server::ArgumentLookup,
    to_server::ArgumentCompletion, to_server::PromptLookup, to_server::PromptCompletion, to_server::StatObject,
    to_server::StatLocation, to_server::StatusRequest, to_server::MobRequest, to_server::ObjRequest,
    to_server::AppearanceRequest, to_server::MobsRequest, to_server::ObjsRequest, to_server::AreasRequest,
    to_server::AppearancesRequest, to_server::AppearanceRelease, to_server::IdArraysRequest, to_server::VerbsRequest,
    to_server::ResourcesRequest, to_server::ResourceNames, to_server::SlaveReport, to_server::GoodbyeRequest,
    to_server::Command, to_server::StatPanel, to_server::ProfileRequest, to_server::PromptAnswer,
    to_server::AlertAnswer, to_server::WindowAnswer, to_server::PageStatus, to_server::FileReceived,
    to_server::TextMeasured, to_server::SoundReport, to_server::Rendered, to_server::PlatformAnswer,
    to_server::WorldTopic>;

}  // namespace
}  // namespace orvak

// libFuzzer calls this by its unmangled name, once for each input and many times in one process.
// The bytes belong to the caller and are only viewed here, so nothing may keep a reference to them
// after the return, and nothing may carry over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    // The empty input has no byte to choose with, and size - 1 below would wrap round to the
    // largest size_t.
    if (size == 0) return 0;
    // An input of one byte leaves an empty body, so each decoder can also be given a message with
    // nothing in it.
    const ByteView body = fuzz::Bytes(data + 1, size - 1);
    // The byte is taken modulo the number of types in Messages, which is 145: 0 picks
    // to_client::Reconnect, 1 picks to_client::Certified, and 145 comes round to
    // to_client::Reconnect again. One byte reaches every type only while there are at most 256 of
    // them. Adding, removing or moving an entry changes which message a saved input stands for.
    fuzz::VisitChosenType<Messages>(data[0], [&]<typename Fields>() {
        // The same bytes are decoded once in each format, so an input need not spend a byte on
        // choosing one, and a body that fails in the first is still tried in the second. The
        // result is dropped because a rejected body is as good an outcome as a decoded one; what
        // counts is that the decoder comes back from any bytes.
        for (const WireFormat format : {WireFormat{}, WireFormat{.wideVerbIds = true, .wideRecordIds = false}}) {
            (void)DecodeMessage<Fields>(body, format);
        }
    });
    // Zero tells libFuzzer that the input may join its corpus.
    return 0;
}
