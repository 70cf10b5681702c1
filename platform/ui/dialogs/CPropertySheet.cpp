/*
 * Runs a set of property pages as the tabs of one dialog with shared buttons. DoModal builds the
 * frame, shows the start page, runs the modal loop and destroys the window. ShowPage creates a
 * page's window the first time it is needed, so OK, Apply and Cancel reach only pages that have
 * been shown. Switching tabs, OK and Apply first send PSN_KILLACTIVE to the active page, which may
 * refuse. m_nActive holds the index of the page showing, and m_bSwitching marks tab changes that
 * the sheet makes itself.
 */
#include "platform/ui/dialogs/CPropertySheet.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/templates/ControlFactory.h"
#include "platform/ui/templates/DialogTemplate.h"
#include "platform/ui/dialogs/ModalLoop.h"
#include "platform/ui/window/Widgets.h"

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_strCaption(caption)
{
    m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet()
{
    if (m_hWnd && m_hWnd->wnd == this)
        CWnd::DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    page->m_pSheet = this;
    // Only the pointer is kept, so the page has to outlive its use by the sheet. Pages are to be
    // added before the window is built, because that is when each one gets its tab and container.
    m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_nActive);
}

int CPropertySheet::GetActiveIndex() const
{
    return m_nActive;
}

LRESULT CPropertySheet::NotifyPage(CPropertyPage* page, UINT code)
{
    // A page whose window was not created has nothing to object to: the 0 reads as consent.
    if (!page || !page->m_hWnd)
        return 0;
    PSHNOTIFY nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    return DispatchMessageTo(page->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm), false,
                             nullptr);
}

namespace
{
// The page area fits the largest page's template; each tab is named by its page's caption.
QSize LargestPage(const std::vector<CPropertyPage*>& pages, std::vector<CString>& captions)
{
    QSize pageSize(0, 0);
    captions.clear();
    for (CPropertyPage* page : pages)
    {
        DLGTEMPLATEDATA t;
        CString error;
        if (LoadDialogTemplate(page->GetTemplateID(), t, error))
        {
            const DialogUnits u = DialogUnitsOf(DialogFont(t.pointSize, t.faceName));
            // Width and height grow separately: pages of 200 x 100 and 150 x 180 give an area of
            // 200 x 180.
            pageSize = pageSize.expandedTo(u.ToPixels(0, 0, t.cx, t.cy).size());
            // An entry is added for each page, an empty one if its template does not load, so that
            // captions and tabs keep the indexes of the pages.
            captions.push_back(t.caption);
        }
        else
            captions.emplace_back();
    }
    return pageSize;
}

// One tab per page, each holding an empty container of the page area's size that the page's
// window is later created in; tabsSize is the size the tabs were given.
QTabWidget* AddTabs(QWidget* dialog, const QFont& font, int margin, const QSize& pageSize,
                    const std::vector<CString>& captions, std::vector<HWND>& containers,
                    QSize& tabsSize)
{
    auto* tabs = new QTabWidget(dialog);
    tabs->setFont(font);
    tabs->setDocumentMode(false);
    containers.clear();
    for (const CString& caption : captions)
    {
        auto* container = new QWidget;
        container->setFixedSize(pageSize);
        tabs->addTab(container, ToolkitText(caption, true));
        // Registered as a window so that ShowPage can find a CWnd for it and pass that as the
        // page's parent.
        containers.push_back(
            RegisterWindow(container, ControlKind::Window, 0, WS_CHILD | WS_VISIBLE, CString()));
    }
    // The size hint may be too small for the pages, so the page area plus the tab bar sets a lower
    // bound: a page of 300 x 200 under a bar 25 high gives at least 304 x 229.
    tabsSize =
        tabs->sizeHint().expandedTo(pageSize + QSize(4, tabs->tabBar()->sizeHint().height() + 4));
    tabs->setGeometry(margin, margin, tabsSize.width(), tabsSize.height());
    return tabs;
}

// OK, Cancel, and Apply and Help as the flags ask, in a row at the bottom right under the tabs;
// the dialog takes its size from the tabs and the row.
void AddButtons(QWidget* dialog, const QFont& font, const DialogUnits& units, int margin,
                const QSize& tabsSize, DWORD flags)
{
    const QRect button = units.ToPixels(0, 0, 50, 14);
    const int gap = units.ToPixels(0, 0, 4, 4).width();
    struct SheetButton
    {
        int id;
        const char16_t* text;
        bool show;
    };
    const SheetButton buttons[] = {{IDOK, u"OK", true},
                                   {IDCANCEL, u"Cancel", true},
                                   {ID_APPLY_NOW, u"&Apply", !(flags & PSH_NOAPPLYNOW)},
                                   {IDHELP, u"Help", (flags & PSH_HASHELP) != 0}};
    int count = 0;
    for (const SheetButton& s : buttons)
        count += s.show ? 1 : 0;
    // A row of count buttons has one gap less than buttons. With tabs 300 wide, a margin of 10 and
    // three buttons of 75 with gaps of 6, the row takes 3 * 81 - 6 = 237, the dialog max(320, 257)
    // = 320, and the first button starts at 320 - 10 - 237 = 73.
    const int width =
        std::max(tabsSize.width() + 2 * margin, count * (button.width() + gap) - gap + 2 * margin);
    const int top = margin + tabsSize.height() + margin;
    int x = width - margin - (count * (button.width() + gap) - gap);
    for (const SheetButton& s : buttons)
    {
        if (!s.show)
            continue;
        const DWORD style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (s.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateControlWidget(dialog, u"Button", s.text, style, 0, s.id,
                                     QRect(x, top, button.width(), button.height()), font, {});
        if (s.id == ID_APPLY_NOW)
            WidgetOf(b)->setEnabled(false);
        x += button.width() + gap;
    }
    dialog->setFixedSize(width, top + button.height() + margin);
}
} // namespace

BOOL CPropertySheet::BuildWindow()
{
    // A sheet without pages is not built, nor is one whose window already exists.
    if (m_hWnd || m_pages.empty())
        return FALSE;
    QWidget* parentWidget = m_pParentWnd ? WidgetOf(m_pParentWnd->m_hWnd) : nullptr;
    auto* dialog = new DialogWidget(parentWidget ? parentWidget->window() : nullptr);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(ToQString(m_strCaption));
    const QFont font = DialogFont(8, u"MS Shell Dlg");
    dialog->setFont(font);
    const DialogUnits units = DialogUnitsOf(font);
    HWND h = RegisterWindow(dialog, ControlKind::Dialog, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            m_strCaption);
    h->owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    Attach(h);
    m_bOwnsWindow = true;

    std::vector<CString> captions;
    const QSize pageSize = LargestPage(m_pages, captions);
    const int margin = units.ToPixels(0, 0, 7, 7).width();
    QSize tabsSize;
    // Adding the first tab makes QTabWidget emit currentChanged. The handler is connected only
    // after the tabs are filled, so that no page is created at this point.
    QTabWidget* tabs = AddTabs(dialog, font, margin, pageSize, captions, m_containers, tabsSize);
    AddButtons(dialog, font, units, margin, tabsSize, m_psh.dwFlags);

    // A page that refuses to be left keeps its tab showing.
    QObject::connect(tabs, &QTabWidget::currentChanged, dialog,
                     [this, tabs](int index)
                     {
                         if (m_bSwitching || index == m_nActive)
                             return;
                         const int previous = m_nActive;
                         if (!SetActivePage(index))
                         {
                             // Going back to the old tab emits currentChanged again; the flag
                             // keeps the handler from treating that as a switch by the user.
                             m_bSwitching = true;
                             tabs->setCurrentIndex(previous);
                             m_bSwitching = false;
                         }
                     });
    return TRUE;
}

void CPropertySheet::ShowPage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return;
    if (!page->m_hWnd)
    {
        CWnd* container = CWnd::FromHandle(m_containers[std::size_t(index)]);
        page->CreatePage(container);
    }
    if (page->m_hWnd)
        WidgetOf(page->m_hWnd)->show();
    // Recorded before PSN_SETACTIVE is sent, so that a page asking for the active page in
    // OnSetActive finds itself.
    m_nActive = index;
    if (auto* tabs = WidgetOf(m_hWnd)->findChild<QTabWidget*>())
    {
        m_bSwitching = true;
        tabs->setCurrentIndex(index);
        m_bSwitching = false;
    }
    NotifyPage(page, PSN_SETACTIVE);
    UpdateHelpButton();
}

void CPropertySheet::UpdateHelpButton()
{
    CPropertyPage* page = GetActivePage();
    // The button exists only if PSH_HASHELP was set when the sheet was built; it is enabled while
    // the active page has PSP_HASHELP.
    if (CWnd* help = GetDlgItem(IDHELP))
        help->EnableWindow(page && (page->GetPSP().dwFlags & PSP_HASHELP));
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (!GetPage(index))
        return FALSE;
    if (!m_hWnd)
    {
        // Before the window exists, the call only chooses the page that DoModal will start with.
        m_psh.nStartPage = UINT(index);
        return TRUE;
    }
    if (index == m_nActive)
        return TRUE;
    // The current page takes its controls over before it is left; if it refuses, m_nActive stays
    // as it was.
    if (CPropertyPage* current = GetActivePage())
        if (NotifyPage(current, PSN_KILLACTIVE) != 0)
            return FALSE;
    ShowPage(index);
    return TRUE;
}

INT_PTR CPropertySheet::DoModal()
{
    m_nModalResult = -1;
    if (!BuildWindow())
        return -1;
    // A start index past the last page falls back to the first: with three pages, 5 becomes 0.
    const int start = m_psh.nStartPage < m_pages.size() ? int(m_psh.nStartPage) : 0;
    ShowPage(start);
    // Showing the first page runs its own code, which may already have ended the sheet; then no
    // loop is started.
    if (m_nModalResult == -1 && m_hWnd)
        RunModalLoop(*this, {});
    if (m_nModalResult == -1)
        m_nModalResult = IDCANCEL;
    const INT_PTR result = m_nModalResult;
    DestroyWindow();
    m_nActive = -1;
    return result;
}

void CPropertySheet::EndDialog(int result)
{
    m_nModalResult = result;
    EndModalLoop(*this, result);
}

INT_PTR CPropertySheet::GetModalResult() const
{
    return m_nModalResult;
}

void CPropertySheet::PressOK()
{
    // Only the active page is asked, since the pages left earlier gave their values up when they
    // were left.
    if (CPropertyPage* current = GetActivePage())
        if (NotifyPage(current, PSN_KILLACTIVE) != 0)
            return;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->m_hWnd && NotifyPage(m_pages[i], PSN_APPLY) != 0)
        {
            // The page that refuses to apply is brought to the front and the sheet stays open.
            // Pages before it in the list have already applied.
            ShowPage(int(i));
            return;
        }
    EndDialog(IDOK);
}

void CPropertySheet::PressApply()
{
    if (CPropertyPage* current = GetActivePage())
        if (NotifyPage(current, PSN_KILLACTIVE) != 0)
            return;
    // Works like OK up to here, but each created page is told whatever the others answered, and
    // the sheet stays open.
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            NotifyPage(page, PSN_APPLY);
}

void CPropertySheet::PressCancel()
{
    // PSN_KILLACTIVE is not sent here, so input that would fail validation cannot hold up a
    // cancel.
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            NotifyPage(page, PSN_RESET);
    EndDialog(IDCANCEL);
}

void CPropertySheet::PressHelp()
{
    NotifyPage(GetActivePage(), PSN_HELP);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDOK:
            PressOK();
            return TRUE;
        case IDCANCEL:
            PressCancel();
            return TRUE;
        case ID_APPLY_NOW:
            PressApply();
            return TRUE;
        case IDHELP:
            PressHelp();
            return TRUE;
        default:
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CPropertySheet::OnClose()
{
    // Closing the frame counts as Cancel, so the created pages still get their PSN_RESET.
    PressCancel();
}
