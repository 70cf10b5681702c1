#pragma once

#include <memory>
#include <vector>

#include "platform/CBitmap.h"
#include "platform/ui/CRect.h"
#include "platform/ui/drawing/CFont.h"
#include "platform/ui/drawing/Gdi.h"

class CWnd;

// A device context. A CDC made by CreateCompatibleDC owns its context; one attached to a handle
// it did not make (FromHandle, Attach) leaves the handle to its owner.
class PLATFORM_API CDC
{
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // A temporary object for a handle, valid until the handle is deleted.
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    HGDIOBJ SelectObject(HGDIOBJ object);
    HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground);
    UINT RealizePalette();

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int GetDeviceCaps(int index) const;

    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* rect, HBRUSH brush);
    // The rectangle outlined with the selected pen and filled with the selected brush.
    BOOL Rectangle(const RECT* rect);
    BOOL Rectangle(int l, int t, int r, int b);
    void DrawFocusRect(const RECT* rect);
    int DrawText(const CString& text, RECT* rect, UINT format);
    int DrawText(LPCWSTR text, int length, RECT* rect, UINT format);
    SIZE GetTextExtent(const CString& text) const;
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy,
                    DWORD rop);
    BOOL DrawFrameControl(RECT* rect, UINT type, UINT state);
    COLORREF GetPixel(int x, int y) const;

    HDC m_hDC = nullptr;

protected:
    bool m_bOwns = false;

private:
    std::vector<std::unique_ptr<CFont>> m_tempFonts;
    std::vector<std::unique_ptr<CBitmap>> m_tempBitmaps;
};

// The context of one paint of a window (inside its WM_PAINT); what is drawn reaches the window
// when the object is destroyed.
class PLATFORM_API CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

private:
    CWnd* m_pWnd;
};

// A context of a window's client area outside painting: for measuring text and fonts. What is
// drawn into it is not shown.
class PLATFORM_API CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
};

// Context of a window for GetDC/ReleaseDC.
PLATFORM_API HDC GetDC(HWND window);
PLATFORM_API int ReleaseDC(HWND window, HDC dc);
