/*
 * Holds a starting colour, flags and an owner window for a modal colour choice, which DoModal
 * runs.
 */
#pragma once

#include "platform/ui/UiTypes.h"

class CWnd;

constexpr DWORD CC_RGBINIT = 0x1;
constexpr DWORD CC_FULLOPEN = 0x2;
constexpr DWORD CC_PREVENTFULLOPEN = 0x4;
constexpr DWORD CC_ANYCOLOR = 0x100;
constexpr DWORD CC_SOLIDCOLOR = 0x80;

// The system's colour dialog.
class PLATFORM_API CColorDialog
{
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog() = default;
    virtual INT_PTR DoModal();
    // The initial colour until DoModal returns IDOK; cancelling leaves the last result.
    COLORREF GetColor() const { return m_clrResult; }

    DWORD m_dwFlags;

private:
    COLORREF m_clrInitial;
    COLORREF m_clrResult;
    HWND m_hWndOwner;
};
