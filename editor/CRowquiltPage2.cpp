/*
 * Edits the gallery settings through two routes. DoDataExchange carries the plain fields, index
 * lists, check box and colours between controls and members, while the lightbox name, caption font
 * and three font sizes are filled in by OnInitDialog and stored by the selection handlers as soon
 * as the user picks an item. Those five members therefore change only on a real pick, and a stored
 * value that its list can't show survives. The members have to hold the current settings before
 * the page opens.
 */
#include "editor/CRowquiltPage2.h"
#include "editor/OptionsPageIds.h"

#include <iterator>

#include "core/Lightbox.h"
#include "editor/OpenHelpDocument.h"
#include "platform/ui/dialogs/CDataExchange.h"

namespace
{
// Each spin button with the setting whose bounds its arrows keep to.
struct SpinRange
{
    // A pointer to member lets one constant table serve every page object; it is applied to "this"
    // where the controls are attached and where their ranges are set.
    CSpinButtonCtrl CRowquiltPage2::*spin;
    int id;
    const GallerySetting& bounds;
};
constexpr SpinRange kSpinRanges[] = {
    {&CRowquiltPage2::m_spinRowHeight, IDC_ROW_HEIGHT_SPIN, setting::m_nRowHeight},
    {&CRowquiltPage2::m_spinMargins, IDC_MARGIN_SPIN, setting::m_nMargins},
    {&CRowquiltPage2::m_spinBorder, IDC_BORDER_SPIN, setting::m_nBorder},
    {&CRowquiltPage2::m_spinCaptionAlpha, IDC_CAPTION_ALPHA_SPIN, setting::m_nCaptionAlpha},
    {&CRowquiltPage2::m_spinCaptionPadding, IDC_CAPTION_PADDING_SPIN, setting::m_nCaptionPadding},
    {&CRowquiltPage2::m_spinImagesPerPage, IDC_IMAGES_PER_PAGE_SPIN, setting::m_nImagesPerPage},
    {&CRowquiltPage2::m_spinLoadMorePaddingX, IDC_LOAD_MORE_PADDING_X_SPIN,
     setting::m_nLoadMorePaddingX},
    {&CRowquiltPage2::m_spinLoadMorePaddingY, IDC_LOAD_MORE_PADDING_Y_SPIN,
     setting::m_nLoadMorePaddingY},
    {&CRowquiltPage2::m_spinLoadMoreMargin, IDC_LOAD_MORE_MARGIN_SPIN, setting::m_nLoadMoreMargin},
};

// The decimal number a size item shows.
int ParseSize(const CString& text)
{
    // Reading stops at the first character that isn't a digit, so "12px" gives 12 and an empty
    // text gives 0. The limit is tested before each digit is added, so the result is at most
    // 999999 and can't overflow.
    int value = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && value < 100000;
         ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}
} // namespace

CRowquiltPage2::CRowquiltPage2() : CPropertyPage(IDD) {}

CRowquiltPage2::~CRowquiltPage2() = default;

void CRowquiltPage2::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    // Controls are attached before values are exchanged. The first exchange comes from the base
    // OnInitDialog, so the combo boxes and spin buttons are usable only after that call.
    DDX_Control(dx, IDC_CAPTION_BACKGROUND, m_btnCaptionBackground);
    DDX_Control(dx, IDC_CAPTION_TEXT, m_btnCaptionText);
    DDX_Control(dx, IDC_LOAD_MORE_BACKGROUND, m_btnLoadMoreBackground);
    DDX_Control(dx, IDC_LOAD_MORE_TEXT, m_btnLoadMoreText);
    DDX_Control(dx, IDC_CAPTION_FONT_FAMILY, m_cbCaptionFont);
    DDX_Control(dx, IDC_LIGHTBOX, m_cbLightbox);
    DDX_Control(dx, IDC_CAPTION_TITLE_SIZE, m_cbTitleSize);
    DDX_Control(dx, IDC_CAPTION_DESCRIPTION_SIZE, m_cbDescriptionSize);
    DDX_Control(dx, IDC_LOAD_MORE_FONT_SIZE, m_cbLoadMoreFontSize);
    for (const SpinRange& r : kSpinRanges)
        DDX_Control(dx, r.id, this->*r.spin);

    DDX_Text(dx, IDC_LIGHTBOX_OPTIONS, m_strLightboxOptions);
    DDX_Text(dx, IDC_MARGIN, m_nMargins);
    // The index lists store the position of the chosen item, so the order of the items in the
    // dialog template is part of the setting's meaning.
    DDX_CBIndex(dx, IDC_LAST_ROW, m_nLastRow);
    DDX_Text(dx, IDC_MAX_ROW_HEIGHT, m_strMaxRowHeight);
    DDX_Check(dx, IDC_RANDOMIZE, m_bRandomize);
    DDX_Text(dx, IDC_ROW_HEIGHT, m_nRowHeight);
    DDX_Text(dx, IDC_BORDER, m_nBorder);
    DDX_Text(dx, IDC_CAPTION_ALPHA, m_nCaptionAlpha);
    DDX_CBIndex(dx, IDC_CAPTION_HORIZONTAL_ALIGNMENT, m_nCaptionHAlign);
    DDX_CBIndex(dx, IDC_CAPTION_VERTICAL_ALIGNMENT, m_nCaptionVAlign);
    DDX_Text(dx, IDC_CAPTION_PADDING, m_nCaptionPadding);
    DDX_CBIndex(dx, IDC_CAPTION_DISPLAY, m_nCaptionDisplay);
    DDX_Text(dx, IDC_LOAD_MORE_MARGIN, m_nLoadMoreMargin);
    DDX_Text(dx, IDC_IMAGES_PER_PAGE, m_nImagesPerPage);
    DDX_Text(dx, IDC_LOAD_MORE_LABEL, m_strLoadMoreLabel);
    DDX_Text(dx, IDC_LOAD_MORE_PADDING_X, m_nLoadMorePaddingX);
    DDX_Text(dx, IDC_LOAD_MORE_PADDING_Y, m_nLoadMorePaddingY);
    DDX_CBIndex(dx, IDC_FILTER, m_nFilter);
    DDX_PickerColor(dx, IDC_CAPTION_BACKGROUND, m_clrCaptionBackground);
    DDX_PickerColor(dx, IDC_CAPTION_TEXT, m_clrCaptionText);
    DDX_PickerColor(dx, IDC_LOAD_MORE_BACKGROUND, m_clrLoadMoreBackground);
    DDX_PickerColor(dx, IDC_LOAD_MORE_TEXT, m_clrLoadMoreText);
}

BOOL CRowquiltPage2::OnInitDialog()
{
    CPropertyPage::OnInitDialog();

    for (const CString& name : ListLightboxNames())
        m_cbLightbox.AddString(name);
    // The search begins after item 0 and wraps round to it, so the whole list is covered. Without
    // a match the first item is shown, but selecting in code sends no CBN_SELCHANGE, so
    // m_strLightbox keeps its stored name.
    const int lightbox = m_cbLightbox.FindString(0, m_strLightbox);
    m_cbLightbox.SetCurSel(lightbox == CB_ERR ? 0 : lightbox);

    for (const SpinRange& r : kSpinRanges)
        (this->*r.spin).SetRange32(r.bounds.low, r.bounds.high);

    // A start of -1 searches from the first item. The font shown as a fallback isn't written to
    // m_strCaptionFont; only OnSelChangeFont does that.
    int font = m_cbCaptionFont.FindString(-1, m_strCaptionFont);
    if (font == CB_ERR)
        font = m_cbCaptionFont.FindString(0, u"Arial");
    // Neither the stored family nor the fallback is installed here (no Arial on most Linux
    // systems): an empty box would look as if the setting were lost, while the published page
    // still asks for that family and visitors' systems have it. So it is shown as an item of its
    // own; it stays the setting unless the user picks another.
    if (font == CB_ERR && !m_strCaptionFont.IsEmpty())
        font = m_cbCaptionFont.AddString(m_strCaptionFont);
    m_cbCaptionFont.SetCurSel(font);

    // The items are added in table order, and the loop below uses an index into kFontSizes as a
    // list index. That holds only while the lists start empty and unsorted.
    for (int size : kFontSizes)
    {
        CString text;
        text.Format(u"%d", size);
        m_cbTitleSize.AddString(text);
        m_cbDescriptionSize.AddString(text);
        m_cbLoadMoreFontSize.AddString(text);
    }
    // Clears the selection first, so a stored size that is not in kFontSizes leaves its box
    // without a selection and the member untouched.
    m_cbTitleSize.SetCurSel(CB_ERR);
    m_cbDescriptionSize.SetCurSel(CB_ERR);
    m_cbLoadMoreFontSize.SetCurSel(CB_ERR);
    for (int i = 0; i < int(std::size(kFontSizes)); ++i)
    {
        if (kFontSizes[i] == m_nTitleFontSize)
            m_cbTitleSize.SetCurSel(i);
        if (kFontSizes[i] == m_nDescriptionFontSize)
            m_cbDescriptionSize.SetCurSel(i);
        if (kFontSizes[i] == m_nLoadMoreFontSize)
            m_cbLoadMoreFontSize.SetCurSel(i);
    }
    return TRUE;
}

BOOL CRowquiltPage2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE)
    {
        switch (LOWORD(wParam))
        {
        case IDC_LIGHTBOX:
            OnSelChangeLightbox();
            return TRUE;
        case IDC_CAPTION_FONT_FAMILY:
            OnSelChangeFont();
            return TRUE;
        case IDC_CAPTION_TITLE_SIZE:
            OnSelChangeTitleSize();
            return TRUE;
        case IDC_CAPTION_DESCRIPTION_SIZE:
            OnSelChangeDescriptionSize();
            return TRUE;
        case IDC_LOAD_MORE_FONT_SIZE:
            OnSelChangeLoadMoreFontSize();
            return TRUE;
        default:
            break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CRowquiltPage2::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The help notification still goes on to the base class after the guide is opened.
    if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_HELP)
        OpenHelpDocument();
    return CPropertyPage::OnNotify(wParam, lParam, result);
}

void CRowquiltPage2::OnSelChangeLightbox()
{
    const int index = m_cbLightbox.GetCurSel();
    if (index == CB_ERR)
        return;
    const CString previous = m_strLightbox;
    m_cbLightbox.GetLBText(index, m_strLightbox);
    // Picking the same lightbox again stops here, which keeps options the user has edited; a
    // different one replaces them.
    if (m_strLightbox == previous)
        return;
    // Pulls typed values into the members first, because UpdateData(FALSE) rewrites all the
    // exchanged fields and would otherwise discard them. The new options are assigned after this
    // call, since it also reads the old options text from its edit field into
    // m_strLightboxOptions.
    if (UpdateData(TRUE))
    {
        m_strLightboxOptions = ReadLightboxValue(m_strLightbox, u"init", u"settings", 512);
        UpdateData(FALSE);
    }
    else
    {
        // A field the user is still typing does not take over; showing the members again would
        // throw away everything typed after it, so only the options text is replaced.
        m_strLightboxOptions = ReadLightboxValue(m_strLightbox, u"init", u"settings", 512);
        SetDlgItemText(IDC_LIGHTBOX_OPTIONS, m_strLightboxOptions);
    }
}

void CRowquiltPage2::OnSelChangeFont()
{
    // CBN_SELCHANGE arrives before the box's own text is updated, so the choice is read from the
    // list by index.
    const int index = m_cbCaptionFont.GetCurSel();
    if (index == CB_ERR)
        return;
    m_cbCaptionFont.GetLBText(index, m_strCaptionFont);
}

bool CRowquiltPage2::GetSelectedSize(const CComboBox& combo, int& size)
{
    const int index = combo.GetCurSel();
    // Leaves size as it was. The three callers pass the setting itself and ignore the result, so a
    // missing selection simply keeps the stored size.
    if (index == CB_ERR)
        return false;
    CString text;
    combo.GetLBText(index, text);
    size = ParseSize(text);
    return true;
}

void CRowquiltPage2::OnSelChangeTitleSize()
{
    GetSelectedSize(m_cbTitleSize, m_nTitleFontSize);
}

void CRowquiltPage2::OnSelChangeDescriptionSize()
{
    GetSelectedSize(m_cbDescriptionSize, m_nDescriptionFontSize);
}

void CRowquiltPage2::OnSelChangeLoadMoreFontSize()
{
    GetSelectedSize(m_cbLoadMoreFontSize, m_nLoadMoreFontSize);
}
