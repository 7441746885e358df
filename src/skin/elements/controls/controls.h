#pragma once

#include <memory>

#include "skin/elements/window_elem.h"

/// The twelve kinds of window element. Each file beside this one describes one of them: its enumerations, its
/// parameters and its property sheet.
namespace orvak {

/// A window of its own, or a pane that other elements show.
class IMainElem : public IWindowElem {
public:
    explicit IMainElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString title;
    IBool titlebar{true};
    IBool statusbar{true};
    IBool canClose{true};
    IBool canMinimize{true};
    IBool canResize{true};
    IBool isPane;
    IBool isMinimized;
    IBool isMaximized;
    IString image;
    IColor transparentColor;
    IValue alpha{255};
    IEnum imageMode;
    IBool keepAspect;
    IEnum canScroll;
    IString icon;
    IString onClose;
    ISize outerSize{640, 480};  ///< Kept current by the host.
    ISize innerSize{640, 480};  ///< Kept current by the host.
    IString onStatus;
    IString macro;
    IString menu;
};

/// Two panes side by side or one above the other.
class IChildElem : public IWindowElem {
public:
    explicit IChildElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString left;
    IString right;
    IBool isVert;
    IValue splitter{50};
    IBool showSplitter{true};
    IEnum lock;
};

class ILabelElem : public IWindowElem {
public:
    explicit ILabelElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString text;
    IString image;
    IBool keepAspect;
    IBool textWrap;
    IEnum imageMode;
    IEnum align;
    IBool allowHtml;
    IBool letterbox{true};
};

class IButtonElem : public IWindowElem {
public:
    explicit IButtonElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString text;
    IString image;
    IString command;
    IBool isFlat;
    IBool isChecked;
    IString group;
    IEnum buttonType;
};

/// The text output of a world.
class IOutputElem : public IWindowElem {
public:
    explicit IOutputElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IColor linkColor{0, 0, 255, 255};
    IColor visitedColor{255, 0, 255, 255};
    IString style;
    IBool enableHttpImages;
    IValue maxLines{1000};
    IString image;
    IBool legacySize{true};
};

class IBrowserElem : public IWindowElem {
public:
    explicit IBrowserElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IBool showHistory;
    IBool showUrl;
    IBool useTitle;
    IBool autoFormat;
    IString onShow;
    IString onHide;
};

class IMapElem : public IWindowElem {
public:
    explicit IMapElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IValue iconSize = IValue::Null();  ///< Null while "zoom" is in force.
    IValue zoom;                       ///< Null while "icon-size" is in force.
    IBool textMode;
    IString onShow;
    IString onHide;
    IString style;
    ISize viewSize;  ///< Kept current by the host.
    IBool letterbox{true};
    IEnum zoomMode;
};

/// The stat and verb panels.
class IInfoElem : public IWindowElem {
public:
    explicit IInfoElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString tabFontFamily;
    IValue tabFontSize;
    IString tabFontStyle;
    IColor highlightColor{0, 255, 0, 255};
    IColor tabTextColor{0, 0, 0, 255};
    IColor tabBackgroundColor;
    IColor prefixColor;
    IColor suffixColor;
    IBool allowHtml{true};
    IBool multiLine{true};
    IString onShow;
    IString onHide;
    IString onTab;
};

class IInputElem : public IWindowElem {
public:
    explicit IInputElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString command;
    IString text;
    IBool multiLine;
    IBool isPassword;
    IBool noCommand;
    IString onFocus;
    IString onBlur;
};

class ITabElem : public IWindowElem {
public:
    explicit ITabElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IString tabs;
    IString currentTab;
    IBool multiLine{true};
    IString onTab;
};

class IGridElem : public IWindowElem {
public:
    explicit IGridElem(const char* id = nullptr);
    /// The copy spans single cells.
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    ISize cells;
    IPosition currentCell;
    IEnum showLines;
    IBool smallIcons;
    IBool enableHttpImages;
    ISize cellSpan{1, 1};
    IColor linkColor{0, 0, 255, 255};
    IColor visitedColor{255, 0, 255, 255};
    IColor lineColor{192, 192, 192, 255};
    IColor highlightColor;
    IString style;
    IBool isList;
    IBool showNames{true};
};

/// A progress bar or slider.
class IBarElem : public IWindowElem {
public:
    explicit IBarElem(const char* id = nullptr);
    std::unique_ptr<IElem> Clone() const override;
    const ElemClass& Class() const override;

    IValue value;
    IColor barColor{255, 255, 255, 255};
    IBool isSlider;
    IValue width{10};
    IValue angle1;
    IValue angle2{180};
    IEnum dir;
    IString onChange;
};

/// A default of the control's class assigned from it: what `Clone` gives.
template <typename Control>
std::unique_ptr<IElem> CloneControl(const Control& control) {
    auto copy = std::make_unique<Control>(nullptr);
    *copy = control;
    return copy;
}

}  // namespace orvak
