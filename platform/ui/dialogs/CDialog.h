#pragma once

#include "platform/ui/window/CWnd.h"

struct DLGTEMPLATEDATA;

// A dialog built from a DIALOG resource (a .dlg template of the module chain).
class PLATFORM_API CDialog : public CWnd
{
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window, runs OnInitDialog and the modal loop, destroys the window. IDOK, IDCANCEL,
    // what EndDialog was given, or -1 when the template is missing or broken.
    virtual INT_PTR DoModal();
    // Builds and shows the window without a modal loop.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    // The result EndDialog recorded; -1 while the dialog has not ended.
    INT_PTR GetModalResult() const;
    UINT GetTemplateID() const { return m_nIDTemplate; }
    // Dialog units of this dialog's font into pixels.
    void MapDialogRect(RECT* rect) const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pParentWnd = nullptr;

protected:
    // Builds the window from the template: a top-level dialog, or a child of parent (pages).
    BOOL CreateFromTemplate(CWnd* parent, bool child, bool modal);
    // Puts the focus on the first control with WS_TABSTOP.
    void FocusFirstControl();
    UINT m_nIDTemplate = 0;
    CString m_strCaption;
    INT_PTR m_nModalResult = -1;
};
