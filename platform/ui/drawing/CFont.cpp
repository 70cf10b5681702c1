/*
 * Builds font handles from a LOGFONTW or from a point size and a face name.
 */
#include "platform/ui/drawing/CFont.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/drawing/SystemMetrics.h"

BOOL CFont::CreateFontIndirect(const LOGFONTW* font)
{
    DeleteObject();
    m_hObject = CreateFontIndirectW(font);
    return m_hObject ? TRUE : FALSE;
}

BOOL CFont::CreatePointFont(int pointSize10, LPCWSTR faceName)
{
    LOGFONTW lf;
    // 720 is 72 points per inch times ten: 90 at 96 DPI gives -12, a character height.
    lf.lfHeight = -MulDiv(pointSize10, GetScreenDpi(), 720);
    lf.lfWeight = FW_NORMAL;
    const CString face(faceName);
    std::memcpy(lf.lfFaceName, face.GetString(),
                sizeof(WCHAR) * std::size_t(std::min(face.GetLength(), LF_FACESIZE - 1)));
    return CreateFontIndirect(&lf);
}
