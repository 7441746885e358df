#include "skin/documents/containers.h"

#include <string>

namespace orvak {
namespace {

constexpr std::string_view kElemKeyword = "elem";
constexpr std::string_view kTypeParam = "type";

/// The element headers of a section and the items that follow each, up to the next.
template <typename Visit>
void ForEachElement(std::span<IParam> items, Visit visit) {
    size_t header = 0;
    while (header < items.size() && !IsKeywordItem(items[header], kElemKeyword)) ++header;
    while (header < items.size()) {
        size_t next = header + 1;
        while (next < items.size() && !IsKeywordItem(items[next], kElemKeyword)) ++next;
        visit(items[header], items.subspan(header + 1, next - header - 1));
        header = next;
    }
}

/// The control type that the last "type" parameter of an element's items names.
int ControlTypeOf(std::span<const IParam> items) {
    int type = static_cast<int>(WindowType::kNone);
    for (const IParam& item : items) {
        if (item.name.quoting != Quoting::kKeyword && item.name == kTypeParam) {
            type = IWindowElem::string2type(item.value.View());
        }
    }
    return type;
}

template <typename Element>
Element* Downcast(std::unique_ptr<IElem>& clone) {
    return static_cast<Element*>(clone.release());
}

}  // namespace

bool IsKeywordItem(const IParam& item, std::string_view word) {
    return item.name.quoting == Quoting::kKeyword && item.name == word;
}

template <typename Element>
void IElemList<Element>::CopyElementsOf(const IElemList& other) {
    std::vector<std::unique_ptr<Element>> copies;
    copies.reserve(other.elements.size());
    for (const auto& element : other.elements) {
        std::unique_ptr<IElem> clone = element->Clone();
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

template class IElemList<IMacroElem>;
template class IElemList<IMenuElem>;
template class IElemList<IWindowElem>;

void IMacro::ParseParams(std::span<IParam> items) {
    ForEachElement(items, [this](const IParam& header, std::span<IParam> range) {
        auto element = std::make_unique<IMacroElem>(header.value.CStr());
        element->SetParams(range);
        Add(std::move(element));
    });
}

void IMenu::ParseParams(std::span<IParam> items) {
    ForEachElement(items, [this](const IParam& header, std::span<IParam> range) {
        auto element = std::make_unique<IMenuElem>(header.value.CStr());
        element->SetParams(range);
        Add(std::move(element));
    });
}

void IWindow::ParseParams(std::span<IParam> items) {
    ForEachElement(items, [this](const IParam& header, std::span<IParam> range) {
        std::unique_ptr<IWindowElem> element = IWindowElem::type2elem(ControlTypeOf(range), header.value.CStr());
        if (!element) return;
        element->SetParams(range);
        Add(std::move(element));
    });
}

}  // namespace orvak
