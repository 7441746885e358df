#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/to_client.h"

namespace orvak::server {

enum class ChoiceListing : uint8_t { kNotAsked, kAsked, kShown };

/// A question of the world, `input()` or `alert()`, that is to be answered with a typed line.
struct PromptRecord {
    uint32_t request = kNoRequest;
    std::string text;
    std::string title;  ///< Of an alert.
    std::string defaultText;
    std::vector<std::string> buttons;  ///< Only an alert has any.
    InputTypes types;
    bool needsLookup = false;  ///< The world must first say what a typed name stands for.
    /// The question is of a list that the world keeps, whose names the terminal asks for and shows with it.
    bool hasListedChoices = false;
    ChoiceListing listing = ChoiceListing::kNotAsked;
    std::vector<std::string> choices;  ///< Of a listed question, as the world named them.
    std::string lookedUp;              ///< The line that the world is looking up.

    explicit PromptRecord(const to_client::Prompt& prompt);
    explicit PromptRecord(const to_client::Alert& alert);

    bool IsAlert() const { return !buttons.empty(); }

    /// The question as marked-up text, with an alert's buttons.
    std::string Line(int windowWidth) const;

    /// The button, as the world wrote it, that the line names or abbreviates as written or as the terminal shows it;
    /// for an empty line, the default.
    std::optional<std::string_view> Choice(std::string_view line) const;

    /// The text as a value of one of the types. Nothing when it is none, and another text could be.
    std::optional<CommandArgument> Answer(std::string_view typed) const;
};

}  // namespace orvak::server
