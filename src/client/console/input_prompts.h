#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/console/prompt_state.h"

namespace orvak::client {

/// The answer types of a question, as the world's argument types name them.
enum class AnswerType : uint32_t {
    kText = 4,
    kNumber = 8,
    kFile = 16,
    kNullAllowed = 128,
    kIcon = 512,
    kSound = 1024,
    kMessage = 2048,
    kChoice = 4096,
    kPassword = 32768,
    kCommandText = 65536,
    kColor = 131072,
};

constexpr uint32_t Bits(AnswerType type) {
    return static_cast<uint32_t>(type);
}

/// How a question is asked and answered.
enum class QuestionFlag : uint8_t {
    kEcho = 0x01,
    kMultiLine = 0x02,
    kVerify = 0x04,         ///< Entered twice.
    kPasswordCheck = 0x08,  ///< Answered "y" or "n" by checking the key's password.
    kAlert = 0x20,
    kChoicesOnly = 0x40,
};

/// The flags of an alert and of the client's own yes-or-no questions.
inline constexpr uint8_t kAlertFlags = 113;
/// The flags of the world's input prompts.
inline constexpr uint8_t kServerInputFlags = 17;
inline constexpr uint32_t kNoPromptId = 0xFFFFFFFF;

/// One open question: the world's or the client's own.
struct InputPrompt {
    /// Called once, with the answer, when the question is answered.
    using Callback = std::function<void(std::string_view answer)>;

    std::string title;
    std::string message;
    std::string fallback;                   ///< The default answer.
    std::string collected;                  ///< The lines of a multi-line answer so far.
    std::optional<std::string> firstEntry;  ///< Of a verified answer.
    std::vector<std::string> choices;
    bool echo = true;
    bool multiLine = false;
    bool verify = false;
    PromptState resumeState = PromptState::kKey;
    uint8_t flags = 0;
    bool replyAsAlert = false;
    bool replyAsCommand = false;
    uint32_t answerType = 0;
    std::array<uint32_t, 3> typeData{};
    uint32_t promptId = kNoPromptId;
    Callback callback;
    /// The title, the message and an alert's choices have each "&" doubled, as the dialogs of a world hosted here
    /// show them.
    bool ampersandsDoubled = false;
    /// The default answer is a world's word: of the world's own question, or a name that the world offered.
    bool worldsFallback = false;
    /// The client asks on behalf of the world of the session, and the question ends with the session.
    bool ofSession = false;

    bool Has(QuestionFlag flag) const { return (flags & static_cast<uint8_t>(flag)) != 0; }
    bool AnswersServer() const { return replyAsAlert || replyAsCommand; }
    bool EndsWithSession() const { return AnswersServer() || ofSession; }
    /// A text of the question as the world wrote it, which is what the console shows and the world is answered with.
    std::string WorldText(std::string_view text) const;
    std::vector<std::string> WorldChoices() const;
    /// Where the world looks for the answer: its own list, the world, or nowhere but the answer.
    uint8_t ListSource() const { return static_cast<uint8_t>(typeData[1] >> 8); }
};

}  // namespace orvak::client
