#pragma once

#include "platform/CString.h"
#include "platform/ui/drawing/Gdi.h"

// Access to the visual styles for the colour picker's arrow. The entry points are those of the
// platform's widget style, which is always present in the process, so nothing is loaded here.
class CUxThemeLoader
{
public:
    CUxThemeLoader();
    CUxThemeLoader(const CUxThemeLoader&) = delete;
    CUxThemeLoader& operator=(const CUxThemeLoader&) = delete;
    ~CUxThemeLoader();

    BOOL IsAppThemed() const;
    // The theme data for the class list and window: the open one when both are the same as last
    // time, else the old handle is closed and a new one opened.
    HTHEME OpenThemeData(HWND window, LPCWSTR classList);
    HRESULT DrawThemeBackground(HDC dc, int part, int state, const RECT* rect,
                                const RECT* clip) const;
    void CloseThemeData();

    HTHEME m_hTheme = nullptr;
    CString m_strThemeClass;
    HWND m_hWndTheme = nullptr;
    const void* m_hLibrary = nullptr;
    BOOL m_bLoadedByUs = FALSE;
    HTHEME (*m_pfnOpenThemeData)(HWND, LPCWSTR) = nullptr;
    HRESULT (*m_pfnCloseThemeData)(HTHEME) = nullptr;
    HRESULT (*m_pfnDrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
    BOOL (*m_pfnIsAppThemed)() = nullptr;
};
