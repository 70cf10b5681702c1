/*
 * Turns a window class name and style bits into a toolkit widget with a window handle. KindOf
 * reduces the two to a ControlKind, MakerOf picks the maker for that kind, and CreateControlWidget
 * runs it and then applies font, geometry, focus, enabled state and visibility in the same way for
 * every kind. A namespace-scope initialiser hands the same path down to the window layer at load
 * time, with an empty item list.
 */
#include "platform/ui/templates/ControlFactory.h"

#include <QScrollBar>
#include <QSizeGrip>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"

namespace
{
// Class names match without regard to case, so "SCROLLBAR" and "ScrollBar" give the same kind. A
// name not listed here is no error: it becomes a plain window.
ControlKind KindOf(const CString& className, DWORD style)
{
    if (className.CompareNoCase(u"Button") == 0)
    {
        // The button type is a number held in the masked bits, not a set of flags, so it is
        // compared whole.
        switch (style & BS_TYPEMASK)
        {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ControlKind::RadioButton;
        case BS_GROUPBOX:
            return ControlKind::GroupBox;
        default:
            return ControlKind::PushButton;
        }
    }
    if (className.CompareNoCase(u"Edit") == 0)
        return ControlKind::Edit;
    if (className.CompareNoCase(u"Static") == 0)
        return ControlKind::Static;
    if (className.CompareNoCase(u"ComboBox") == 0)
        return ControlKind::ComboBox;
    if (className.CompareNoCase(u"SysListView32") == 0)
        return ControlKind::ListView;
    if (className.CompareNoCase(u"SysTreeView32") == 0)
        return ControlKind::TreeView;
    if (className.CompareNoCase(u"msctls_updown32") == 0)
        return ControlKind::UpDown;
    if (className.CompareNoCase(u"ScrollBar") == 0)
        return (style & (SBS_SIZEGRIP | SBS_SIZEBOX)) ? ControlKind::SizeGrip
                                                      : ControlKind::ScrollBar;
    return ControlKind::Window;
}

HWND CreateSizeGripWidget(const ControlParams& params)
{
    auto* g = new QSizeGrip(params.parent);
    HWND h = RegisterWindow(g, params.kind, params.id, params.style, params.text);
    return h;
}

HWND CreateScrollBarWidget(const ControlParams& params)
{
    auto* s = new QScrollBar(Qt::Vertical, params.parent);
    HWND h = RegisterWindow(s, params.kind, params.id, params.style, params.text);
    return h;
}

HWND CreatePlainWidget(const ControlParams& params)
{
    auto* widget = new QWidget(params.parent);
    // Without tracking, the toolkit reports mouse moves only while a button is held down.
    widget->setMouseTracking(true);
    HWND h = RegisterWindow(widget, ControlKind::Window, params.id, params.style, params.text);
    return h;
}

// The maker of each kind's widget; kinds without a control class of their own are made here.
using WidgetMaker = HWND (*)(const ControlParams&);
WidgetMaker MakerOf(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::PushButton:
        return &CreatePushButtonWidget;
    case ControlKind::CheckBox:
        return &CreateCheckBoxWidget;
    case ControlKind::RadioButton:
        return &CreateRadioButtonWidget;
    case ControlKind::GroupBox:
        return &CreateGroupBoxWidget;
    case ControlKind::Static:
        return &CreateStaticWidget;
    case ControlKind::Edit:
        return &CreateEditWidget;
    case ControlKind::ComboBox:
        return &CreateComboBoxWidget;
    case ControlKind::ListView:
        return &CreateListViewWidget;
    case ControlKind::TreeView:
        return &CreateTreeViewWidget;
    case ControlKind::UpDown:
        return &CreateUpDownWidget;
    case ControlKind::SizeGrip:
        return &CreateSizeGripWidget;
    case ControlKind::ScrollBar:
        return &CreateScrollBarWidget;
    default:
        return &CreatePlainWidget;
    }
}
} // namespace

HWND CreateControlWidget(QWidget* parent, const CString& className, const CString& text,
                         DWORD style, DWORD exStyle, int id, const QRect& rect, const QFont& font,
                         const std::vector<CString>& items)
{
    const ControlKind kind = KindOf(className, style);
    HWND h =
        MakerOf(kind)(ControlParams{parent, kind, text, style, exStyle, id, rect, font, items});
    QWidget* widget = WidgetOf(h);
    // RegisterWindow takes no extended style, so it is stored on the handle here.
    h->exStyle = exStyle;
    // The font goes in before the combo box's size hint is read, because the hint depends on it.
    widget->setFont(font);
    QRect r = rect;
    // A combo box's rectangle may include room for its dropped list, so the height is capped to
    // the closed field. At 96 DPI with a font 13 high and a hint of 24, the cap is max(24, 13 + 8)
    // = 24: a height of 100 becomes 24, while 20 stays 20.
    if (kind == ControlKind::ComboBox)
        r.setHeight(std::min(
            rect.height(),
            std::max(widget->sizeHint().height(),
                     QFontMetrics(font).height() + std::min(8, MulDiv(8, GetScreenDpi(), 96)))));
    if (kind == ControlKind::SizeGrip && (style & SBS_SIZEBOXBOTTOMRIGHTALIGN))
    {
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        const int hgt = GetSystemMetrics(SM_CYHSCROLL);
        // QRect's right() and bottom() are the last pixels inside, hence the + 1. For a rectangle
        // at 0 that is 100 wide and a grip of 17, x is 99 - 17 + 1 = 83, covering 83 to 99.
        r = QRect(rect.right() - w + 1, rect.bottom() - hgt + 1, w, hgt);
    }
    widget->setGeometry(r);
    // Lists, trees, edits and combo boxes keep their own focus policy even without a tab stop, so
    // a click can still reach them.
    if (!(style & WS_TABSTOP) && kind != ControlKind::ListView && kind != ControlKind::TreeView &&
        kind != ControlKind::Edit && kind != ControlKind::ComboBox)
        widget->setFocusPolicy(kind == ControlKind::Window ? Qt::ClickFocus : Qt::NoFocus);
    widget->setEnabled(!(style & WS_DISABLED));
    // Comes after the geometry, so the widget first appears in its final place. An explicit hide
    // also keeps a child hidden when its parent is shown.
    widget->setVisible(style & WS_VISIBLE);
    // A group box goes beneath its siblings, or it would cover controls created before it.
    if (kind == ControlKind::GroupBox)
        widget->lower();
    return h;
}

namespace
{
// Windows lie below the factory; this is how CWnd::Create reaches it.
[[maybe_unused]] const bool g_childMakerRegistered = RegisterChildControlMaker(
    [](QWidget* parent, const CString& className, const CString& text, DWORD style, DWORD exStyle,
       int id, const QRect& rect, const QFont& font)
    { return CreateControlWidget(parent, className, text, style, exStyle, id, rect, font, {}); });
} // namespace
