#pragma once

#include "controls/CColorPicker.h"
#include "controls/CFontCombobox.h"
#include "core/GallerySettings.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CSpinButtonCtrl.h"
#include "platform/ui/dialogs/CPropertyPage.h"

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

#define ROWQUILT_PAGE_MEMBER(member, kind, value, low, high, slot, ...)                            \
    ROWQUILT_SETTING_TYPE(kind) member{};
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_PAGE_MEMBER)
#undef ROWQUILT_PAGE_MEMBER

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

private:
    // The selected item of a size list as a number; false when nothing is selected.
    static bool GetSelectedSize(const CComboBox& combo, int& size);
};
