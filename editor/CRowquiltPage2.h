#pragma once

#include "controls/CColorPicker.h"
#include "controls/CFontCombobox.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CSpinButtonCtrl.h"
#include "platform/ui/window/CPropertyPage.h"

// The Options tab: the gallery's 27 settings in the groups General, Lightbox, Caption and
// Load More. Each member is named like the setting it edits.
class CRowquiltPage2 : public CPropertyPage
{
public:
    enum
    {
        IDD = 32521
    };

    CRowquiltPage2();
    ~CRowquiltPage2() override;

    int m_nMargins = 0;
    int m_nLastRow = 0;
    CString m_strMaxRowHeight;
    int m_bRandomize = 0;
    int m_nRowHeight = 0;
    int m_nBorder = 0;
    CString m_strLightbox;
    CString m_strLightboxOptions;
    int m_nCaptionDisplay = 0;
    COLORREF m_clrCaptionText = 0;
    COLORREF m_clrCaptionBackground = 0;
    int m_nCaptionPadding = 0;
    int m_nCaptionAlpha = 0;
    CString m_strCaptionFont;
    int m_nTitleFontSize = 0;
    int m_nDescriptionFontSize = 0;
    int m_nCaptionHAlign = 0;
    int m_nCaptionVAlign = 0;
    COLORREF m_clrLoadMoreBackground = 0;
    COLORREF m_clrLoadMoreText = 0;
    int m_nLoadMoreFontSize = 0;
    int m_nLoadMoreMargin = 0;
    int m_nImagesPerPage = 0;
    CString m_strLoadMoreLabel;
    int m_nLoadMorePaddingX = 0;
    int m_nLoadMorePaddingY = 0;
    int m_nFilter = 0;

    CColorPicker m_btnCaptionBackground;
    CColorPicker m_btnCaptionText;
    CColorPicker m_btnLoadMoreBackground;
    CColorPicker m_btnLoadMoreText;
    CFontCombobox m_cbCaptionFont;
    CComboBox m_cbLightbox;
    CComboBox m_cbTitleSize;
    CComboBox m_cbDescriptionSize;
    CComboBox m_cbLoadMoreFontSize;
    CSpinButtonCtrl m_spinRowHeight;
    CSpinButtonCtrl m_spinMargins;
    CSpinButtonCtrl m_spinBorder;
    CSpinButtonCtrl m_spinCaptionAlpha;
    CSpinButtonCtrl m_spinCaptionPadding;
    CSpinButtonCtrl m_spinImagesPerPage;
    CSpinButtonCtrl m_spinLoadMorePaddingX;
    CSpinButtonCtrl m_spinLoadMorePaddingY;
    CSpinButtonCtrl m_spinLoadMoreMargin;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    void OnSelChangeLightbox();
    void OnSelChangeFont();
    void OnSelChangeTitleSize();
    void OnSelChangeDescriptionSize();
    void OnSelChangeLoadMoreFontSize();

    // The point sizes the three size lists offer, in their order.
    static const int kFontSizes[26];

private:
    // The selected item of a size list as a number; false when nothing is selected.
    static bool GetSelectedSize(const CComboBox& combo, int& size);
};
