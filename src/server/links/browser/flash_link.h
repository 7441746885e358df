#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/links/browser/browser_frames.h"
#include "server/links/browser/browser_uploads.h"
#include "server/links/browser/flash_script_parser.h"
#include "server/links/browser/flash_text_printer.h"
#include "server/links/browser/web_prompts.h"
#include "server/links/server_side_link.h"

namespace orvak::server {

/// A player in a web browser: over a WebSocket that the world's web server opened, or over the older plug-in's plain
/// framing. The browser speaks the game protocol's message types, but much of what the world sends reaches it in other
/// forms (text as HTML, pages as addresses, the client script as macros and a page layout), and some of what it sends
/// exists only for browsers; this link translates both ways, so that the rest of the server sees a player like any
/// other. World thread only.
class FlashLink final : public ServerSideLink, private BrowserFrameSink {
public:
    /// A `LinkFactory`.
    static LinkPtr<ServerSideLink> Make(const std::string& address);

    FlashLink();
    ~FlashLink() override;

    void Send(MessageView message) override;
    void HandleMsg(NetMsg& message) override;
    void InjectMessage(NetMsg& message) override { HandleMsg(message); }
    void OnTick() override;
    void Detach() override;
    bool IsIdentified() const override { return true; }
    bool QueueFile(OutgoingFile file) override;
    void ExpectTopicFile(uint32_t) override {}
    void CancelFiles() override { uploads.Clear(); }
    std::string MapTextToHtml(std::string_view text) override;
    uint32_t BrowserFileId(std::string_view name) const override { return uploads.FileId(name); }
    void AskBrowserForFile(std::string_view name, NetMsg onArrival, std::optional<NetMsg> onFailure) override {
        uploads.Offer(name, std::move(onArrival), std::move(onFailure));
    }

    /// Writes a message of the browser's own forms as it stands.
    void SendToBrowser(MessageView message) { WriteFrame(message.type, message.body); }

    FlashTextPrinter& Printer() { return printer; }
    FlashScriptParser& ScriptParser() { return scriptParser; }
    BrowserUploads& Uploads() { return uploads; }
    WebPrompts& Prompts() { return prompts; }

private:
    void PrepareFor(const FirstBytes& first) override;
    std::optional<std::string> OpeningPage() const override { return page; }
    void Connected() override;
    void Disconnected() override;
    bool ReadMessages() override;
    bool Feed(ByteView bytes);
    bool HasWaitingFrames() const;
    size_t UnfinishedInputMemory() const override;
    void KillLink() override { Close(); }

    bool MayTakeFrame() override;
    bool TakeMessage(NetMsg& message) override;
    void TakePing(ByteView payload) override;
    void TakePolicyRequest(std::string_view text) override;

    void StartWebClient();
    /// The pages made before the login are the player's once it is in the world.
    void KeepPagesOfPlayer();
    /// The message as the browser is to have it, framed and written.
    void Translate(MessageView message);
    void WriteFrame(NetMsgType type, ByteView body);
    void WriteTo(std::string_view bytes);

    // browser_output.cpp: what the world sends.
    void SendGoodbye(MessageView message);
    void SendText(MessageView message);
    void SendBrowse(MessageView message);
    void RunClientScript(MessageView message);
    void SendCommandText(MessageView message);
    void SendControlObject(MessageView message);
    void SendClearControl(MessageView message);
    void SendRefusal(MessageView message);
    /// A page made for a browser that is not in the world yet, when it is newer than `firstNew`; past its share the
    /// oldest of them goes.
    void KeepPageBeforeLogin(std::string_view page, uint32_t firstNew);
    /// A browser that leaves without having been in the world takes its pages with it.
    void DropPagesBeforeLogin();

    // browser_messages.cpp: what the browser sends.
    bool PreHandle(ServerClient& client, NetMsg& message);
    void HandleHello(ServerClient& client, const NetMsg& message);
    void HandleKeyMessage(ServerClient& client, NetMsg& message);
    void HandleAppearanceRelease(ServerClient& client, const NetMsg& message);
    void HandleParameterAnswer(ServerClient& client, const NetMsg& message);
    void HandleBrowseRequest(ServerClient& client, const NetMsg& message);
    void HandleUploadPacket(ServerClient& client, const NetMsg& message);
    void HandlePromptAnswer(const NetMsg& message);
    /// Message 157, which a failed upload hands back for the world's question that waited for the file.
    void HandleGiveUp(const NetMsg& message);
    void HandleVerbMenuRequest(ServerClient& client, const NetMsg& message);

    bool isWebSocket = false;
    bool answersPolicy = false;
    std::string greeting;
    std::string origin;
    std::optional<std::string> page;
    WebSocketReader webSocketReader;
    PlainFrameReader plainReader;
    FlashTextPrinter printer;
    FlashScriptParser scriptParser{*this};
    BrowserUploads uploads{*this};
    WebPrompts prompts{*this};
    bool isPrinting = false;
    int sendDepth = 0;
    /// The pages made before the login, oldest first, until the login.
    std::deque<uint32_t> pagesBeforeLogin;
};

/// What a browser that has not logged in may have the world keep of its pages.
inline constexpr size_t kMostPagesBeforeLogin = 16;
inline constexpr size_t kMostPageBytesBeforeLogin = 1 << 20;

/// The browser link of a client, or null.
FlashLink* BrowserLinkOf(ClientId index);

}  // namespace orvak::server
