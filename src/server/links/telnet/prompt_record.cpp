/*
 * Turns a question or alert of the world into marked-up terminal text, and a typed line back into
 * an answer. The constructors strip the text codes and settle the default, Line draws the
 * question, Choice matches what was typed against the default and the buttons, and Answer makes a
 * typed value of the text.
 */
#include "server/links/telnet/prompt_record.h"

#include <cmath>
#include <limits>

#include "utils/game_text/command_words.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr size_t kMostButtons = 3;
constexpr InputTypes kTranslatedTexts{InputType::kText, InputType::kMessage, InputType::kColor};
constexpr InputTypes kRawTexts{InputType::kPassword, InputType::kCommandText};

std::string PlainText(std::string_view text) {
    std::string plain(text);
    StripTextCodes(plain);
    return plain;
}

std::optional<float> WholeNumberText(std::string_view text) {
    const ParsedNumber<double> number = ParseDouble(text);
    const bool fits = std::abs(number.value) <= std::numeric_limits<float>::max();
    // The whole text must be read, so "12abc" is no number. The range check comes before the cast,
    // which is undefined for a double too large for a float; a NaN fails it too.
    if (!number || number.length != text.size() || !fits) return std::nullopt;
    return static_cast<float>(number.value);
}

}  // namespace

PromptRecord::PromptRecord(const to_client::Prompt& prompt)
    : request(prompt.request),
      text(PlainText(prompt.question)),
      defaultText(PlainText(prompt.defaultText)),
      types(prompt.types),
      needsLookup(prompt.source == SourceKind::kWorld || prompt.source == SourceKind::kList),
      hasListedChoices(prompt.source == SourceKind::kList) {}

PromptRecord::PromptRecord(const to_client::Alert& alert)
    : request(alert.request), text(PlainText(alert.message)), title(PlainText(alert.title)) {
    for (const std::string_view button : alert.buttons) {
        if (buttons.size() < kMostButtons) buttons.push_back(PlainText(button));
    }
    while (!buttons.empty() && buttons.back().empty()) buttons.pop_back();
    // With no button left this is no alert, and front() would have nothing to return.
    if (IsAlert()) defaultText = buttons.front();
}

std::string PromptRecord::Line(int windowWidth) const {
    std::string line = text.empty() ? title : text;
    for (const std::string& button : buttons) {
        line += button == defaultText ? StrCat(" [<B>", button, "</B>]") : StrCat(" [", button, "]");
    }
    // At a width of 80 the title is added once the line, markup and buttons included, passes 53
    // bytes.
    if (!title.empty() && std::ssize(line) > windowWidth * 2 / 3) line += StrCat("\n", title);
    return line;
}

// The result may point into this record, so it must be used before the record is removed.
std::optional<std::string_view> PromptRecord::Choice(std::string_view line) const {
    if (line.empty() && !defaultText.empty()) return defaultText;
    std::optional<std::string_view> choice;
    for (const std::string& button : buttons) {
        // The terminal shows a button with its references decoded, and the player types what it shows.
        const std::optional<std::string> read = NameAsRead(button);
        if (button == line || read == line) return button;
        // An abbreviation is only remembered, since a later button may match exactly; of several,
        // the last wins.
        if (TextContainsName(line, button) || (read && TextContainsName(line, *read))) choice = button;
    }
    return choice;
}

std::optional<CommandArgument> PromptRecord::Answer(std::string_view typed) const {
    const bool takesNumbers = types.Has(InputType::kNum);
    // Numbers are tried first, so "5" is a number even where text is allowed too.
    if (const auto number = WholeNumberText(typed); number && takesNumbers) {
        return CommandArgument{.kind = ArgumentKind::kNumber, .number = *number};
    }
    if (types.Has(kTranslatedTexts)) return CommandArgument{.kind = ArgumentKind::kText, .text = typed};
    if (types.Has(kRawTexts)) return CommandArgument{.kind = ArgumentKind::kRawText, .text = typed};

    // A terminal has no way to give a file, for one, and must not be asked for it for ever.
    const bool declines = !takesNumbers || (typed.empty() && types.Has(InputType::kNull));
    // Where only numbers are taken, "abc" gives nothing and the question stays open.
    return declines ? std::optional(CommandArgument()) : std::nullopt;
}

}  // namespace orvak::server
