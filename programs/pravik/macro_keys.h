#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pravik {

/// How a key of the window changed.
enum class KeyChange : uint8_t { kPressed, kRepeated, kReleased };

/// A key of the window as a client script names it, such as "SPACE", "F1", "A", "7" or "North", with the modifier keys
/// held with it.
struct WindowKey {
    std::string name;
    bool shift = false, ctrl = false, alt = false;
};

/// The keys that the world's client script binds to its macros. A key text names the key after the modifiers held with
/// it ("SHIFT+", "CTRL+" and "ALT+", in any order), and says when its macro runs: the name alone as the key is
/// pressed, with "+REP" after it as it is pressed and again each time it repeats while held, with "+UP" as it is let
/// go. Names are told apart without regard to case. A key that is bound again runs the macro bound last.
class MacroKeys {
public:
    /// The client bound the key text to a macro. In the new style the text is the macro's name; in the old style it is
    /// the name between "ALT+" and "+REP", or, told right after that, the same name before "+REP".
    void Bind(std::string_view keyText, bool oldStyle);
    /// The client script that bound the keys is gone.
    void Clear();
    /// The names of the macros that the change of the key runs, in the order that they run.
    std::vector<std::string> MacrosFor(const WindowKey& key, KeyChange change) const;
    /// A macro runs as the key is pressed, or as it repeats: what the window does with the key by itself gives way.
    bool BindsPress(const WindowKey& key) const;

private:
    enum class When : uint8_t { kPressed, kRepeating, kReleased };
    /// The one form of a key text that the window's keys are looked up by; none for a text that names no key.
    static std::optional<std::string> KeyOfText(std::string_view keyText);
    static std::string KeyOf(const WindowKey& key, When when);
    const std::string* MacroAt(const WindowKey& key, When when) const;

    /// The macro's name, by the key's one form.
    std::unordered_map<std::string, std::string> macros;
    /// The old style's last key text, whose name its second text may repeat.
    std::string lastOldStyleKey;
};

}  // namespace pravik
