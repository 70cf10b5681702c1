/*
 * Fills the list through a GDI font enumeration as the control is attached, passing itself to the
 * callback as the data pointer.
 */
#include "controls/CFontCombobox.h"

#include "platform/ui/drawing/CDC.h"

namespace
{
int AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    if (fontType == TRUETYPE_FONTTYPE && font->lfCharSet != SYMBOL_CHARSET)
        reinterpret_cast<CFontCombobox*>(data)->AddString(font->lfFaceName);
    // A non-zero result keeps the enumeration going.
    return 1;
}
} // namespace

void CFontCombobox::PreSubclassWindow()
{
    CClientDC dc(this);
    EnumFontsW(dc.GetSafeHdc(), nullptr, AddFace, reinterpret_cast<LPARAM>(this));
    CComboBox::PreSubclassWindow();
}
