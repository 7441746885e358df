#pragma once

namespace orvak {

/// A count of the scopes that are open and want something of how the STYLE blocks of a text are read. One of each
/// kind serves every printer of the process, since a script prints its html through whatever printer its host keeps.
/// Scopes nest. The thread that drives the library only.
class StyleBlockCounter {
public:
    bool IsRaised() const { return depth > 0; }

    /// Raised for the length of a scope.
    class [[nodiscard]] Raised {
    public:
        explicit Raised(StyleBlockCounter& counter) : counter(counter) { ++counter.depth; }
        ~Raised() { --counter.depth; }
        Raised(const Raised&) = delete;
        Raised& operator=(const Raised&) = delete;

    private:
        StyleBlockCounter& counter;
    };

private:
    int depth = 0;
};

/// While raised, the rules that STYLE blocks add outlive the text that holds them, and style the texts after it. A
/// script that loads raises it: its style sheets are meant for what the world prints later.
StyleBlockCounter& KeepStyleRules();

/// While raised, a STYLE block replaces the default style sheet instead of adding one of its own, and the output is
/// told so at the BODY. Setting a default style sheet raises it, and so does a script that replaces the default one.
StyleBlockCounter& DefaultStyleSheetMode();

}  // namespace orvak
