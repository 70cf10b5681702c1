/*
 * Builds windows from dialog templates and runs them modally, without a loop, or as child pages.
 * CreateFromTemplate loads the template, converts its dialog units with the template's own font,
 * makes the frame and the controls, and then sends WM_INITDIALOG, which WindowProc hands to
 * OnInitDialog. DoModal puts the modal loop after that and destroys the window at the end. The
 * outcome travels in m_nModalResult, where -1 means that EndDialog has not been called yet.
 */
#include "platform/ui/dialogs/CDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include "platform/ui/controls/ControlWidgets.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/templates/ControlFactory.h"
#include "platform/ui/templates/DialogTemplate.h"
#include "platform/ui/dialogs/ModalLoop.h"
#include "platform/ui/window/Widgets.h"

DialogWidget::DialogWidget(QWidget* parent) : QDialog(parent) {}

// Turns the toolkit's own dismissal, such as the Escape key, into a Cancel command.
// QDialog::reject is not called, so the command's handler decides whether the dialog ends.
void DialogWidget::reject()
{
    if (PlatformWindow* pw = WindowFromWidget(this))
        DispatchMessageTo(pw, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, false, nullptr);
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    // Both edges are converted and then subtracted, so that controls that touch in dialog units
    // also touch in pixels. With baseX 6, x 1 and cx 1 give the edges 2 and 3, so a width of 1; cx
    // converted alone would round to 2 and overlap a neighbour that starts at 3.
    const int left = MulDiv(x, baseX, 4);
    const int top = MulDiv(y, baseY, 8);
    return QRect(left, top, MulDiv(x + cx, baseX, 4) - left, MulDiv(y + cy, baseY, 8) - top);
}

DialogUnits DialogUnitsOf(const QFont& font)
{
    // The average width of the Latin letters, rounded, and the font's height, as the original
    // system measures its dialog base units.
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    // Halving after adding one rounds the average over the 52 letters: a width of 345 gives 13,
    // then 14 / 2 = 7. The lower bound of 1 keeps later conversions from collapsing to zero.
    units.baseX = std::max(1, (width / 26 + 1) / 2);
    units.baseY = std::max(1, fm.height());
    return units;
}

QFont DialogFont(int pointSize, const CString& faceName)
{
    LOGFONTW lf;
    // A negative height asks for the character height without the internal leading. At 96 dpi, 8
    // points give 8 * 96 / 72, rounded to 11, so -11.
    lf.lfHeight = -MulDiv(pointSize, GetScreenDpi(), 72);
    lf.lfWeight = FW_NORMAL;
    std::copy(faceName.GetString(),
              faceName.GetString() + std::min(faceName.GetLength(), LF_FACESIZE - 1),
              lf.lfFaceName);
    return FontFromLogFont(lf);
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_nIDTemplate(templateId) {}

CDialog::~CDialog()
{
    if (m_hWnd && m_hWnd->wnd == this)
        CWnd::DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(CWnd* parent, bool child, bool modal)
{
    if (m_hWnd)
        return FALSE;
    DLGTEMPLATEDATA t;
    CString error;
    if (!LoadDialogTemplate(m_nIDTemplate, t, error))
    {
        qCWarning(lcPlatform, "%s", error.ToUtf8().c_str());
        return FALSE;
    }
    m_strCaption = t.caption;
    // Reset before WM_INITDIALOG is sent, so that an EndDialog called from OnInitDialog is still
    // recorded when DoModal looks.
    m_nModalResult = -1;
    QWidget* parentWidget = parent ? WidgetOf(parent->m_hWnd) : nullptr;
    // A page needs a parent widget to live in; a top-level dialog can do without.
    if (child && !parentWidget)
        return FALSE;
    const QFont font = DialogFont(t.pointSize, t.faceName);
    const DialogUnits units = DialogUnitsOf(font);
    const QRect area = units.ToPixels(t.x, t.y, t.cx, t.cy);
    QWidget* w = nullptr;
    if (child)
    {
        w = new QWidget(parentWidget);
        w->move(0, 0);
    }
    else
    {
        auto* d = new DialogWidget(parentWidget ? parentWidget->window() : nullptr);
        Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (t.style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
        if (t.style & WS_MINIMIZEBOX && (t.style & WS_SYSMENU))
            flags |= Qt::WindowMinimizeButtonHint;
        d->setWindowFlags(flags);
        d->setWindowTitle(ToQString(t.caption));
        d->setSizeGripEnabled(false);
        w = d;
    }
    w->setFont(font);
    w->resize(area.size());
    if (!child && !(t.style & WS_THICKFRAME))
        w->setFixedSize(area.size());
    const DWORD style =
        child ? ((t.style | WS_CHILD) & ~(WS_POPUP | WS_CAPTION | WS_DISABLED)) : t.style;
    HWND h = RegisterWindow(w, ControlKind::Dialog, 0, style & ~WS_VISIBLE, t.caption);
    h->owner = parent ? parent->m_hWnd : nullptr;
    h->exStyle = t.exStyle;
    // Has to come before WM_INITDIALOG is sent below, since the message reaches this object only
    // through the attached window.
    Attach(h);
    m_bOwnsWindow = true;

    std::vector<HWND> controls;
    for (const DLGITEMDATA& item : t.items)
    {
        const QRect r = units.ToPixels(item.x, item.y, item.cx, item.cy);
        controls.push_back(CreateControlWidget(w, item.className, item.text, item.style,
                                               item.exStyle, item.id, r, font, item.items));
    }
    // A second pass, because a label needs the control that follows it, which does not exist yet
    // when the label is made. An up-down control looks the other way, to the control before it.
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        HWND c = controls[i];
        if (c->kind == ControlKind::UpDown && (c->style & UDS_AUTOBUDDY) && i > 0)
            AttachUpDownBuddy(c, controls[i - 1]);
        // A label's mnemonic moves the focus to the control after it. Every label is tied to
        // that control, also one whose text gets its mnemonic only at run time.
        if (c->kind == ControlKind::Static && !(c->style & SS_NOPREFIX) &&
            i + 1 < controls.size())
            if (auto* label = qobject_cast<QLabel*>(WidgetOf(c)))
            {
                label->setBuddy(WidgetOf(controls[i + 1]));
                // QLabel takes an ampersand as a mnemonic only when it has a buddy, so the text is
                // set again after the buddy.
                label->setText(ToolkitText(c->text, true));
            }
    }
    if (!modal && !child)
        w->show();
    const LRESULT focusDefault = DispatchMessageTo(h, WM_INITDIALOG, 0, 0, false, nullptr);
    // The handler may have destroyed the window, so m_hWnd is tested again. A result of zero
    // leaves the focus where the handler put it.
    if (m_hWnd && focusDefault)
        FocusFirstControl();
    return m_hWnd ? TRUE : FALSE;
}

void CDialog::FocusFirstControl()
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w)
        return;
    for (QObject* child : w->children())
    {
        PlatformWindow* pw = WindowFromWidget(child);
        if (!pw || !(pw->style & WS_TABSTOP))
            continue;
        auto* cw = static_cast<QWidget*>(child);
        // isHidden asks about the control's own state. isVisible would be false here while the
        // dialog itself is not on screen yet, and no control would be found.
        if (cw->isHidden() || !cw->isEnabled())
            continue;
        cw->setFocus(Qt::TabFocusReason);
        return;
    }
}

INT_PTR CDialog::DoModal()
{
    if (!CreateFromTemplate(m_pParentWnd, false, true))
        return -1;
    // No loop is started when OnInitDialog has already ended the dialog or destroyed its window.
    if (m_nModalResult == -1 && m_hWnd)
        RunModalLoop(*this, [this] { FocusFirstControl(); });
    // A loop that ended without EndDialog counts as cancelled.
    if (m_nModalResult == -1)
        m_nModalResult = IDCANCEL;
    const INT_PTR result = m_nModalResult;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    return CreateFromTemplate(parent, false, false);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // Input that fails the exchange keeps the dialog open, with the focus already on the refused
    // control.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    EndModalLoop(*this, result);
}

INT_PTR CDialog::GetModalResult() const
{
    return m_nModalResult;
}

void CDialog::MapDialogRect(RECT* rect) const
{
    QWidget* w = WidgetOf(m_hWnd);
    if (!w || !rect)
        return;
    // RECT holds edges while ToPixels wants sizes, hence the subtractions. On the way back the
    // width is added to the left edge, because QRect::right() is one less than that sum.
    const QRect r = DialogUnitsOf(w->font()).ToPixels(
        rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        if (LOWORD(wParam) == IDOK)
        {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL)
        {
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CDialog::OnClose()
{
    OnCancel();
}
