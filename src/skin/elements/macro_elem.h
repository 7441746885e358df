/*
 * Holds the values of macros and menu items as public fields, which the parameter tables reach
 * through member pointers. A field added here stays out of parameters, text and XML until a row
 * names it.
 */
#pragma once

#include <memory>

#include "skin/elements/elem.h"

namespace orvak {

/// A key binding of a macro set.
class IMacroElem : public IElem {
public:
    explicit IMacroElem(const char* id = nullptr) : IElem(id) { elemKind = ElemKind::kMacro; }

    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString name;
    IString command;
    IBool isDisabled;
    IString mapTo;

protected:
    const char* XmlTagName() const override { return "orvak-macro-item"; }
};

/// A menu item.
class IMenuElem : public IElem {
public:
    explicit IMenuElem(const char* id = nullptr) : IElem(id) { elemKind = ElemKind::kMenuItem; }

    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString name;
    IString command;
    IString category;
    IValue index;
    IBool isChecked;
    IBool canCheck;
    IString group;
    IBool isDisabled;
    // A new menu item starts with this text, so an empty one counts as a change; the text form
    // writes it either way.
    IString savedParams{"is-checked"};

protected:
    const char* XmlTagName() const override { return "orvak-menu-item"; }
};

}  // namespace orvak
