/*
 * Turns flat runs of parsed parameters into the elements of macro sets, menus and windows, and
 * copies or writes such lists. Each `ParseParams` cuts its items at the "elem" keyword headers,
 * makes an element from a header's value and hands it the items up to the next header. A window
 * first looks for the control type in that run, because the type decides which class to make.
 * Copies go through the elements' own `Clone`, so a copied list shares no element with its source.
 */
#include "skin/documents/containers.h"

#include <string>

namespace orvak {
namespace {

constexpr std::string_view kElemKeyword = "elem";
constexpr std::string_view kTypeParam = "type";

/// The element headers of a section and the items that follow each, up to the next.
template <typename Visit>
void ForEachElement(std::span<IParam> items, Visit visit) {
    ForEachHeadedRun(
        items, [](const IParam& item) { return IsKeywordItem(item, kElemKeyword); }, visit);
}

/// The elements of a macro set or a menu, which have one class each.
template <typename Element>
void ParsePlainElements(IElemList<Element>& list, std::span<IParam> items) {
    ForEachElement(items, [&list](const IParam& header, std::span<IParam> range) {
        auto element = std::make_unique<Element>(header.value.CStr());
        element->SetParams(range);
        list.Add(std::move(element));
    });
}

/// The control type that the last "type" parameter of an element's items names.
int ControlTypeOf(std::span<const IParam> items) {
    // Stays at this value when the run has no "type" parameter; `type2elem` is asked all the same,
    // and a null answer drops the element.
    int type = static_cast<int>(WindowType::kNone);
    for (const IParam& item : items) {
        // A bare "type" with no operator after it carries no assignment, so it must not reset a
        // type found earlier.
        if (item.name.quoting != Quoting::kKeyword && item.name == kTypeParam) {
            type = IWindowElem::string2type(item.value.View());
        }
    }
    return type;
}

template <typename Element>
Element* Downcast(std::unique_ptr<IElem>& clone) {
    // The cast is unchecked: it relies on an element cloning to its own class. `release` leaves
    // `clone` empty, so the caller has to take the raw pointer into an owner at once.
    return static_cast<Element*>(clone.release());
}

}  // namespace

bool IsKeywordItem(const IParam& item, std::string_view word) {
    return item.name.quoting == Quoting::kKeyword && item.name == word;
}

template <typename Element>
void IElemList<Element>::CopyElementsOf(const IElemList& other) {
    // Built aside and moved in at the end, so the old elements stay in place if a clone throws.
    std::vector<std::unique_ptr<Element>> copies;
    copies.reserve(other.elements.size());
    for (const auto& element : other.elements) {
        std::unique_ptr<IElem> clone = element->Clone();
        // A null clone is skipped to keep the rule that `elements` holds no null; the copy is then
        // shorter than its source.
        if (clone) copies.emplace_back(Downcast<Element>(clone));
    }
    elements = std::move(copies);
}

template <typename Element>
void IElemList<Element>::WriteSection(StringEditor& out, std::string_view keyword) const {
    out << keyword << ' ' << HeaderId(id) << '\n';
    for (const auto& element : elements) element->Write(out);
}

template <typename Element>
void IElemList<Element>::FormatXMLSection(StringEditor& out, std::string_view indent, std::string_view tag) const {
    const std::string inner = std::string(indent) + '\t';
    out << indent << '<' << tag << ">\n";
    out << inner << "<id>";
    AddSkinXmlText(out, id.View());
    out << "</id>\n";
    for (const auto& element : elements) element->FormatXML(out, inner);
    out << indent << "</" << tag << ">\n";
}

// The member templates are defined in this file, so other files can link to them only for the
// element classes instantiated here. A new kind of container needs its line too.
template class IElemList<IMacroElem>;
template class IElemList<IMenuElem>;
template class IElemList<IWindowElem>;

void IMacro::ParseParams(std::span<IParam> items) {
    ParsePlainElements(*this, items);
}

void IMenu::ParseParams(std::span<IParam> items) {
    ParsePlainElements(*this, items);
}

void IWindow::ParseParams(std::span<IParam> items) {
    ForEachElement(items, [this](const IParam& header, std::span<IParam> range) {
        std::unique_ptr<IWindowElem> element = IWindowElem::type2elem(ControlTypeOf(range), header.value.CStr());
        // Leaves the visitor, not the parse: the next "elem" header is still handled.
        if (!element) return;
        element->SetParams(range);
        Add(std::move(element));
    });
}

}  // namespace orvak
