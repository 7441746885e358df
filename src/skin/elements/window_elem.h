#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "skin/elements/elem.h"

namespace orvak {

/// The kinds of window element. Their numbers are stored in skins' elements and the client's messages.
enum class WindowType : int32_t {
    kNone = 0,  ///< A bare window element, which no skin holds.
    kMain = 1,
    kChild = 2,
    kLabel = 3,
    kButton = 4,
    kOutput = 5,
    kBrowser = 6,
    kMap = 7,
    kInfo = 8,
    kInput = 9,
    kTab = 10,
    kGrid = 11,
    kBar = 12,
};

/// A window, a pane or a control: the parameters that all of them share.
class IWindowElem : public IElem {
public:
    explicit IWindowElem(const char* id = nullptr);

    const ElemClass& Class() const override;

    /// "MAIN", "WINDOW" and "PANE" are 1, then "CHILD" to "BAR"; in any case. Anything else is 0.
    static int string2type(std::string_view text);
    /// The keyword of a type, or "".
    static const char* type2string(int type);
    /// A new control of the type, or null outside 1 to 12.
    static std::unique_ptr<IWindowElem> type2elem(int type, const char* id);

    /// The header and the parameters that all window elements share, compared with `defaults`.
    void WriteDefault(StringEditor& out, const IWindowElem& defaults) const;

    WindowType type = WindowType::kNone;
    IPosition pos;
    IPosition anchor1{-1, -1};
    IPosition anchor2{-1, -1};
    ISize size;
    IString fontFamily;
    IString fontStyle;
    IValue fontSize;
    IColor textColor{0, 0, 0, 255};
    IColor backgroundColor;
    IBool isVisible{true};
    IBool isDisabled;
    IBool isTransparent;
    IBool isDefault;
    IEnum border;
    IBool focus;
    IBool dropZone;
    IString extraText;  ///< Kept and copied with the element; no parameter reads or writes it.
    IBool rightClick;
    IString savedParams;
    IString onSize;
    IValue flash;

protected:
    /// Sets the type and default size of a control.
    IWindowElem(const char* id, WindowType controlType, ISize defaultSize);

    void WriteTypeLine(StringEditor& out) const override;
    void AddXmlStartTag(StringEditor& out) const override;
    const char* XmlTagName() const override { return "orvak-window-item"; }
};

/// The parameters that every window element shares.
extern const ElemClass kWindowElemClass;

/// The background of the controls that show text on paper.
inline const IColor kSkinWhite{255, 255, 255, 255};

}  // namespace orvak
