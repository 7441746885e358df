/*
 * Joins the key texts of a client script with the keys of the window through one canonical string.
 * Binding parses a text into modifiers, name and moment, and stores the macro's name under the
 * string built from them; a lookup builds the same string from the window's key. Old-style binding
 * also depends on the text bound just before it.
 */
#include "macro_keys.h"

#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace pravik {

using namespace orvak;

namespace {

constexpr std::string_view kShift = "SHIFT", kCtrl = "CTRL", kAlt = "ALT";
constexpr std::string_view kRepeating = "REP", kReleased = "UP";
/// The old style's texts around a macro's name.
constexpr std::string_view kOldStylePrefix = "ALT+", kOldStyleSuffix = "+REP";

}  // namespace

void MacroKeys::Bind(std::string_view keyText, bool oldStyle) {
    std::string_view name = keyText;
    if (oldStyle) {
        // The second text of a name repeats the name of the first, which may itself begin as the first texts do.
        const bool second = lastOldStyleKey == StrCat(kOldStylePrefix, keyText);
        // After "ALT+ALT+A+REP" has given the name ALT+A, "ALT+A+REP" counts as its second text
        // and keeps its own ALT+, giving ALT+A again. Emptying the memory then makes the next text
        // a first one.
        lastOldStyleKey = second ? "" : std::string(keyText);
        if (!second) ConsumePrefix(name, kOldStylePrefix);
        if (name.ends_with(kOldStyleSuffix)) name.remove_suffix(kOldStyleSuffix.size());
    }
    if (const std::optional<std::string> key = KeyOfText(keyText)) macros.insert_or_assign(*key, std::string(name));
}

void MacroKeys::Clear() {
    macros.clear();
    lastOldStyleKey.clear();
}

std::optional<std::string> MacroKeys::KeyOfText(std::string_view keyText) {
    std::vector<std::string_view> words = SplitText(keyText, '+');
    std::optional<When> when;
    // A suffix needs a word before it, so a bare "REP" or "UP" is taken as the name of a key.
    if (words.size() > 1 && EqualsNoCase(words.back(), kRepeating)) when = When::kRepeating;
    if (words.size() > 1 && EqualsNoCase(words.back(), kReleased)) when = When::kReleased;
    if (when) words.pop_back();
    WindowKey key;
    for (; words.size() > 1; words.erase(words.begin())) {
        bool* held = EqualsNoCase(words.front(), kShift)  ? &key.shift
                     : EqualsNoCase(words.front(), kCtrl) ? &key.ctrl
                     : EqualsNoCase(words.front(), kAlt)  ? &key.alt
                                                          : nullptr;
        // A text of several keys that are not modifiers names none of the window's.
        if (!held) return std::nullopt;
        *held = true;
    }
    // An empty name, as "+REP" leaves once its suffix is gone, binds nothing.
    if (words.size() != 1 || words.front().empty()) return std::nullopt;
    key.name = words.front();
    return KeyOf(key, when.value_or(When::kPressed));
}

// The fixed order of modifiers and the uppercased name make spellings meet: "shift+alt+a+rep" is
// stored as "ALT+SHIFT+A+REP".
std::string MacroKeys::KeyOf(const WindowKey& key, When when) {
    std::string text;
    if (key.alt) text += StrCat(kAlt, "+");
    if (key.ctrl) text += StrCat(kCtrl, "+");
    if (key.shift) text += StrCat(kShift, "+");
    text += AsciiUppered(key.name);
    if (when == When::kRepeating) text += StrCat("+", kRepeating);
    if (when == When::kReleased) text += StrCat("+", kReleased);
    return text;
}

// The pointer leads into the map, so it must not be kept across a rebinding or Clear.
const std::string* MacroKeys::MacroAt(const WindowKey& key, When when) const {
    const auto found = macros.find(KeyOf(key, when));
    return found == macros.end() ? nullptr : &found->second;
}

std::vector<std::string> MacroKeys::MacrosFor(const WindowKey& key, KeyChange change) const {
    std::vector<std::string> names;
    const auto add = [&](When when) {
        if (const std::string* name = MacroAt(key, when)) names.push_back(*name);
    };
    switch (change) {
        case KeyChange::kPressed:
            add(When::kPressed);
            add(When::kRepeating);
            break;
        case KeyChange::kRepeated: add(When::kRepeating); break;
        case KeyChange::kReleased: add(When::kReleased); break;
    }
    return names;
}

// A macro bound only to the release does not count here.
bool MacroKeys::BindsPress(const WindowKey& key) const {
    return MacroAt(key, When::kPressed) || MacroAt(key, When::kRepeating);
}

}  // namespace pravik
