#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/links/net_msg.h"
#include "net/protocol/message_codec.h"
#include "world_format/code/proc_record.h"
#include "world_format/values/input_type.h"

namespace orvak::server {

class FlashLink;
struct ServerClient;

/// A question open on a browser: the world's prompt or alert, or the server's own question for what a typed line left
/// out, which has a negative id of the link's own and the line's beginning.
struct WebPrompt {
    int32_t id = -1;
    std::string text;
    std::string title;
    std::string defaultText;
    std::vector<std::string> choices;  ///< An alert's buttons, or what may be chosen.
    bool isAlert = false;
    InputTypes types;
    SourceKind source = SourceKind::kNone;  ///< `kList` and `kWorld` ask for one of a list that the server knows.
    std::optional<std::string> commandPrefix;
};

/// Who answered a question.
enum class PromptAnswerer : uint8_t {
    kOnlyChoice = 0,  ///< The server, for a question with one possible answer.
    kServerList = 1,  ///< The server, which lists the objects that a question may be answered with.
    kBrowser = 2,
};

/// The questions open on one browser. A browser is shown each as a plain description, and its answer is checked and
/// handed to its link as the answer that a player's program would have sent: a prompt's, an alert's, or a typed line.
/// World thread only.
class WebPrompts {
public:
    explicit WebPrompts(FlashLink& link) : link(link) {}

    /// Messages of the world to its player, shown to the browser in its own forms.
    void ShowPrompt(MessageView message);
    void ShowAlert(MessageView message);
    void ShowLocalPrompt(MessageView message);

    /// Once per world tick: the questions of a list that the server answers for the browser. The world has its record
    /// of a question only once the question is on its way, so they wait for this.
    void AnswerListedPrompts();

    /// An answer that no open question has is ignored.
    void Answer(int32_t id, std::string_view answer, PromptAnswerer answerer);
    /// The world's question has no answer to give, as when the file that answers it did not come: the world is told
    /// that nothing was chosen, and asks again when it needs something.
    void GiveUp(int32_t id);

    const std::vector<WebPrompt>& Open() const { return open; }

private:
    int32_t NewLocalId() const;
    void Add(WebPrompt prompt);
    void Send(const WebPrompt& prompt);
    void Deliver(NetMsg message);
    void AnswerLocal(const WebPrompt& prompt, std::string_view answer);
    void AnswerAlert(const WebPrompt& prompt, std::optional<std::string_view> choice);
    /// False when the prompt went back into the list to be answered later.
    bool AnswerInput(WebPrompt& prompt, std::string_view value, bool isEmpty, PromptAnswerer answerer);

    FlashLink& link;
    std::vector<WebPrompt> open;
    std::vector<int32_t> listed;
};

}  // namespace orvak::server
