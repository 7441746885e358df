#include "plain_text.h"

#include <array>
#include <utility>

#include "utils/game_text/text_codes.h"
#include "utils/strings/ascii.h"
#include "utils/strings/text_functions.h"

namespace pravik {
namespace {

using namespace orvak;

constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
    {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "},
};

/// The tags that end a line.
constexpr std::string_view kBreakingTags[] = {"br", "br/", "p", "/p", "div", "/div", "li"};

bool IsBreakingTag(std::string_view tag) {
    const size_t end = tag.find_first_of(" \t/>", tag.starts_with('/') ? 1 : 0);
    const std::string_view name = tag.substr(0, end == std::string_view::npos ? tag.size() : end);
    for (const std::string_view breaking : kBreakingTags) {
        if (EqualsNoCase(name, breaking)) return true;
    }
    return false;
}

}  // namespace

std::string PlainText(std::string_view text) {
    std::string plain;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '<') {
            const size_t close = text.find('>', at);
            if (close == std::string_view::npos) break;
            if (IsBreakingTag(text.substr(at + 1, close - at - 1))) plain += '\n';
            at = close + 1;
            continue;
        }
        if (c == kTextCodeMark) {
            at += kTextCodeLength;
            continue;
        }
        if (c == '&') {
            bool decoded = false;
            for (const auto& [entity, character] : kEntities) {
                if (!StartsWithNoCase(text.substr(at), entity)) continue;
                plain += character;
                at += entity.size();
                decoded = true;
                break;
            }
            if (decoded) continue;
        }
        if (c == '\n' || c == '\t' || static_cast<uint8_t>(c) >= 0x20) plain += c;
        ++at;
    }
    return plain;
}

}  // namespace pravik
