/*
 * Keeps at most one theme handle open and reuses it while window and class list stay the same.
 * OpenThemeData must succeed before DrawThemeBackground can draw; CloseThemeData, also run by the
 * destructor, empties the cache.
 */
#include "controls/CUxThemeLoader.h"

CUxThemeLoader::CUxThemeLoader()
{
    m_pfnOpenThemeData = &::OpenThemeData;
    m_pfnCloseThemeData = &::CloseThemeData;
    m_pfnDrawThemeBackground = &::DrawThemeBackground;
    m_pfnIsAppThemed = &::IsAppThemed;
    // Serves only as a non-null mark that IsAppThemed tests; it is a function's address, not a
    // module handle to free.
    m_hLibrary = reinterpret_cast<const void*>(m_pfnOpenThemeData);
}

CUxThemeLoader::~CUxThemeLoader()
{
    CloseThemeData();
}

BOOL CUxThemeLoader::IsAppThemed() const
{
    return m_hLibrary && m_pfnIsAppThemed && m_pfnIsAppThemed();
}

HTHEME CUxThemeLoader::OpenThemeData(HWND window, LPCWSTR classList)
{
    if (!m_pfnOpenThemeData)
        return nullptr;
    if (m_hTheme && window == m_hWndTheme && m_strThemeClass == classList)
        return m_hTheme;
    CloseThemeData();
    // On failure the remembered window and class stay empty, so the next call tries again.
    m_hTheme = m_pfnOpenThemeData(window, classList);
    if (m_hTheme)
    {
        m_hWndTheme = window;
        m_strThemeClass = classList;
    }
    return m_hTheme;
}

HRESULT CUxThemeLoader::DrawThemeBackground(HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip) const
{
    if (!m_hTheme || !m_pfnDrawThemeBackground)
        return E_FAIL;
    return m_pfnDrawThemeBackground(m_hTheme, dc, part, state, rect, clip);
}

void CUxThemeLoader::CloseThemeData()
{
    if (m_hTheme && m_pfnCloseThemeData)
        m_pfnCloseThemeData(m_hTheme);
    m_hTheme = nullptr;
    m_hWndTheme = nullptr;
    m_strThemeClass.Empty();
}
