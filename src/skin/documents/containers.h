#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "skin/elements/controls/controls.h"
#include "skin/elements/macro_elem.h"
#include "skin/elements/window_elem.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {

/// An id and the elements that it owns, in order. The three kinds of container share this.
template <typename Element>
class IElemList {
public:
    IElemList() = default;
    explicit IElemList(const char* id) : id(id) {}
    /// Deep: the id's text and a clone of every element.
    IElemList(const IElemList& other) : id(other.id) { CopyElementsOf(other); }
    IElemList& operator=(const IElemList& other) {
        if (this == &other) return *this;
        id = other.id;
        CopyElementsOf(other);
        return *this;
    }
    IElemList(IElemList&&) noexcept = default;
    IElemList& operator=(IElemList&&) noexcept = default;

    void Add(std::unique_ptr<Element> element) { elements.push_back(std::move(element)); }

    IString id;
    std::vector<std::unique_ptr<Element>> elements;  ///< Never null.

protected:
    /// The section of the text form: its header line and its elements.
    void WriteSection(StringEditor& out, std::string_view keyword) const;
    void FormatXMLSection(StringEditor& out, std::string_view indent, std::string_view tag) const;

private:
    void CopyElementsOf(const IElemList& other);
};

/// A set of key bindings.
class IMacro : public IElemList<IMacroElem> {
public:
    using IElemList::IElemList;
    std::unique_ptr<IMacro> Clone() const { return std::make_unique<IMacro>(*this); }

    /// Makes an element of each "elem" item in `items` and gives it the items that follow.
    void ParseParams(std::span<IParam> items);
    void Write(StringEditor& out) const { WriteSection(out, "macro"); }
    void FormatXML(StringEditor& out, std::string_view indent) const { FormatXMLSection(out, indent, "orvak-macro"); }
};

class IMenu : public IElemList<IMenuElem> {
public:
    using IElemList::IElemList;
    std::unique_ptr<IMenu> Clone() const { return std::make_unique<IMenu>(*this); }

    void ParseParams(std::span<IParam> items);
    void Write(StringEditor& out) const { WriteSection(out, "menu"); }
    void FormatXML(StringEditor& out, std::string_view indent) const { FormatXMLSection(out, indent, "orvak-menu"); }
};

/// A window or pane: its own main element first, then its controls.
class IWindow : public IElemList<IWindowElem> {
public:
    using IElemList::IElemList;
    IWindow() = default;
    /// Made empty and then assigned, so that a single-quoted id stays so.
    IWindow(const IWindow& other) : IElemList() { *this = other; }
    IWindow& operator=(const IWindow& other) = default;
    IWindow(IWindow&&) noexcept = default;
    IWindow& operator=(IWindow&&) noexcept = default;

    std::unique_ptr<IWindow> Clone() const { return std::make_unique<IWindow>(*this); }

    /// As for the other containers; an element whose "type" names no control is left out with its items.
    void ParseParams(std::span<IParam> items);
    void Write(StringEditor& out) const { WriteSection(out, "window"); }
    void FormatXML(StringEditor& out, std::string_view indent) const { FormatXMLSection(out, indent, "orvak-window"); }
};

/// Whether the item is a keyword item (no operator followed its name) of that name.
bool IsKeywordItem(const IParam& item, std::string_view word);

/// Calls `visit` with each item that `isHeader` accepts and the items after it, up to the next header. The items
/// before the first header belong to none and are passed over.
template <typename IsHeader, typename Visit>
void ForEachHeadedRun(std::span<IParam> items, IsHeader isHeader, Visit visit) {
    size_t header = 0;
    while (header < items.size() && !isHeader(items[header])) ++header;
    while (header < items.size()) {
        size_t next = header + 1;
        while (next < items.size() && !isHeader(items[next])) ++next;
        visit(items[header], items.subspan(header + 1, next - header - 1));
        header = next;
    }
}

}  // namespace orvak
