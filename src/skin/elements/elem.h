#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skin/elements/edit_info.h"
#include "skin/elements/param_rows.h"
#include "skin/values/param.h"
#include "utils/containers/qx_array.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {

class IElem;

enum class ElemKind : int32_t {
    kElem = 0,  ///< A bare element.
    kWindow = 1,
    kMenuItem = 2,
    kMacro = 3,
};

/// What one element class adds to its base: its parameters in list order (which is also the order of writing) and the
/// rows of its property sheet. Each class describes itself once here, and one piece of code reads, answers, lists and
/// writes every class from it.
struct ElemClass {
    const ElemClass* base = nullptr;
    std::span<const ParamRow> params;
    std::span<const IElemEditInfo> sheet;
    /// A new element of the class with a null id: the default that writers compare with.
    std::unique_ptr<IElem> (*makeDefault)() = nullptr;
    /// Whether `GetParams` and `SetParams` first mark every record unhandled.
    bool clearsHandled = false;
};

/// An element of a skin: a macro, a menu item, a window or a control. Copies are deep; a copy constructor writes every
/// text double-quoted, an assignment keeps the quotes of file names. One thread at a time.
class IElem {
public:
    explicit IElem(const char* id = nullptr) : id(id) {}
    IElem(const IElem&) = default;
    IElem& operator=(const IElem&) = default;
    virtual ~IElem() = default;

    /// A new element of the same class, equal to this one; null for a bare element and a bare window element.
    virtual std::unique_ptr<IElem> Clone() const { return nullptr; }
    virtual const ElemClass& Class() const;

    /// Takes the records whose names the element knows and can set, and marks them handled.
    void SetParams(std::span<IParam> params);
    /// Answers the records whose names the element knows, and marks them handled.
    void GetParams(std::span<IParam> params);
    /// Replaces `params` with one record per listed parameter, holding its current value as text.
    void ListParams(std::vector<IParam>& params, bool runtime) const;
    /// The enumerated field with exactly that parameter name; an unbound enum when there is none.
    IEnum GetEnum(std::string_view name) const;
    /// Appends the rows of the element's property sheet.
    void EditParams(QXArray<IElemEditInfo>& rows) const;

    /// The element in text form: its header line and the parameters that differ from a default of its class.
    void Write(StringEditor& out) const;
    /// The element as one XML item, with its tags at `indent`.
    void FormatXML(StringEditor& out, std::string_view indent) const;
    /// The item's parameter elements, at `indent`.
    void FormatXMLBody(StringEditor& out, std::string_view indent) const;

    IString id;
    IString fullId;  ///< The id within its window, which the web client works out.
    IBool runtime;   ///< Set by the host for an element made while the world runs.
    ElemKind elemKind = ElemKind::kElem;

protected:
    /// The element's header line, and for a window element its type line.
    void WriteHeader(StringEditor& out) const;
    /// The parameter lines of one class of the element, each only where it differs from `fallback`.
    void WriteParamsOf(StringEditor& out, const ElemClass& part, const IElem& fallback) const;
    /// The line after the header, for window elements: their type.
    virtual void WriteTypeLine(StringEditor&) const {}
    /// The XML item's start tag, without indentation.
    virtual void AddXmlStartTag(StringEditor& out) const;
    virtual const char* XmlTagName() const { return "orvak-element"; }
};

/// The parameters of every element.
extern const ElemClass kElemClass;

/// An element's or container's id as its header line writes it: formatted when there is one, else nothing.
std::string HeaderId(const IString& id);

/// Makes the default of one class.
template <typename Elem>
std::unique_ptr<IElem> MakeDefault() {
    return std::make_unique<Elem>(nullptr);
}

}  // namespace orvak
