/*
 * Edits one gallery image: its file, texts, and a link to either an outside address or a page of
 * the project. Values travel between controls and members through UpdateData, so handlers read the
 * controls first, change members, then write everything back. The link type decides which address
 * controls are visible, and a chosen page ends up in the same URL member as a typed address.
 */
#include "editor/CAddImageDlg.h"

#include "editor/CRowquiltPage1.h"
#include "editor/CSelectPageDlg.h"
#include "editor/ImageItemDlgIds.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/system/CFileDialog.h"
#include "platform/ui/dialogs/CDataExchange.h"
#include "sitexml/CXmlDocument.h"

const WCHAR CAddImageDlg::kChoosePagePrompt[] = u"Click 'Select' to choose a page";

namespace
{
// These are positions in the link type list, because DDX_CBIndex stores the selected index; the
// list's items must keep this order.
constexpr int kExternalAddress = 0;
constexpr int kPageInProject = 1;
} // namespace

CAddImageDlg::CAddImageDlg(CWnd* parent) : CDialog(IDD, parent) {}

CAddImageDlg::~CAddImageDlg() = default;

void CAddImageDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_URL, m_cbURL);
    DDX_Text(dx, IDC_IMAGE, m_strImage);
    DDX_Text(dx, IDC_DESCRIPTION, m_strDescription);
    DDX_Text(dx, IDC_TITLE, m_strTitle);
    DDX_CBString(dx, IDC_TARGET, m_strTarget);
    DDX_Text(dx, IDC_URL, m_strURL);
    DDX_CBIndex(dx, IDC_LINK_TO, m_nLinkType);
    DDX_Text(dx, IDC_PAGE, m_strPage);
}

BOOL CAddImageDlg::OnInitDialog()
{
    // The base class runs the first data exchange, which attaches m_cbURL; the history can be
    // loaded only after that.
    CDialog::OnInitDialog();
    m_cbURL.LoadHistory(u"URL_History");
    DetectLinkType();
    if (m_strURL.IsEmpty())
    {
        // With no link yet, the controls are set up for whichever link type is currently selected.
        UpdateData(TRUE);
        UpdateLinkControls(m_nLinkType);
        UpdateData(FALSE);
    }
    return TRUE;
}

BOOL CAddImageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_BROWSE && code == BN_CLICKED)
    {
        OnBrowse();
        return TRUE;
    }
    if (id == IDC_LINK_TO && code == CBN_SELCHANGE)
    {
        OnSelChangeLinkType();
        return TRUE;
    }
    if (id == IDC_SELECT && code == BN_CLICKED)
    {
        OnSelectPage();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CAddImageDlg::ShowPageControls(bool page)
{
    GetDlgItem(IDC_SELECT)->ShowWindow(page ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_PAGE)->ShowWindow(page ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_URL)->ShowWindow(page ? SW_HIDE : SW_SHOW);
    SetDlgItemText(IDC_ADDRESS_LABEL, page ? u"&Page:" : u"&URL:");
}

void CAddImageDlg::FocusAddressEdit()
{
    // A combo box with an edit field holds it as a child window; without one the combo box takes
    // the focus itself.
    if (CWnd* edit = m_cbURL.GetWindow(GW_CHILD))
        edit->SetFocus();
    else
        m_cbURL.SetFocus();
}

void CAddImageDlg::UpdateLinkControls(int type)
{
    if (type == kPageInProject)
    {
        ShowPageControls(true);
        m_strURL.Empty();
        m_strPage = kChoosePagePrompt;
        GetDlgItem(IDC_SELECT)->SetFocus();
    }
    else if (type == kExternalAddress)
    {
        // An address containing "./" is kept as a relative link; anything else is replaced by the
        // bare scheme for the user to complete.
        if (m_strURL.Find(u"./") < 0)
            m_strURL = u"http://";
        ShowPageControls(false);
        FocusAddressEdit();
    }
    else
        FocusAddressEdit();
}

// Deduces the link type from the address: a colon means an outside address, while "../about.html"
// is looked up as page "about". If the page is unknown, or there is no site structure, the
// controls stay as they are. SetCurSel sends no selection change message, so the address is not
// reset by OnSelChangeLinkType.
void CAddImageDlg::DetectLinkType()
{
    auto* linkType = static_cast<CComboBox*>(GetDlgItem(IDC_LINK_TO));
    if (m_strURL.Find(u':') >= 0)
    {
        linkType->SetCurSel(kExternalAddress);
        ShowPageControls(false);
        return;
    }
    if (m_strURL.Find(u"./") < 0)
        return;
    m_strPage = m_strURL.Mid(m_strURL.ReverseFind(u'/') + 1);
    const int dot = m_strPage.ReverseFind(u'.');
    if (dot >= 0)
        m_strPage = m_strPage.Left(dot);
    if (!m_pSiteStructure || !m_pSiteStructure->FindElementByName(m_strPage))
        return;
    linkType->SetCurSel(kPageInProject);
    ShowPageControls(true);
    // Only this control is written, since m_nLinkType may still hold the old type and
    // UpdateData(FALSE) would select it again.
    SetDlgItemText(IDC_PAGE, m_strPage);
}

void CAddImageDlg::OnSelChangeLinkType()
{
    UpdateData(TRUE);
    UpdateLinkControls(m_nLinkType);
    UpdateData(FALSE);
}

void CAddImageDlg::OnBrowse()
{
    // Picks up texts typed so far, which the final UpdateData(FALSE) would otherwise overwrite
    // with old values.
    UpdateData(TRUE);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    kImageFileFilter, this, 0, TRUE);
    if (dlg.DoModal() != IDOK)
        return;
    m_strImage = dlg.GetPathName();
    UpdateData(FALSE);
}

void CAddImageDlg::OnSelectPage()
{
    UpdateData(TRUE);
    CSelectPageDlg dlg(nullptr);
    dlg.m_pSiteStructure = m_pSiteStructure;
    dlg.m_strPage = m_strPage;
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_pSelectedPage)
    {
        m_strPage = dlg.m_pSelectedPage->GetAttribute(u"name");
        // The URL box is hidden for page links but still exchanged, so it carries this address
        // until the dialog closes.
        m_strURL = dlg.m_pSelectedPage->GetAttribute(u"url");
    }
    m_nLinkType = kPageInProject;
    UpdateData(FALSE);
}

void CAddImageDlg::OnOK()
{
    m_cbURL.AddToHistory(nullptr);
    CDialog::OnOK();
}
