/*
 * Supplies a gallery's defaults, its rectangle, fixed answers to host hooks and the host's access
 * to the image list as assets. The asset methods share m_arrImages, whose entries are
 * '|'-separated with the file name first. A host can walk the indexes below GetAssetCount(), read
 * each name and write back a changed one; an index outside that range throws.
 */
#include "core/CSitewrightExtension.h"

#include "platform/CException.h"

CSitewrightExtension::CSitewrightExtension()
{
    SetDefaults();
    LoadLogo();
}

CSitewrightExtension::~CSitewrightExtension() = default;

void CSitewrightExtension::SetDefaults()
{
// The settings members are declared without initializers, so the constructor relies on this
// expansion, one assignment per table row. The image list is not in the table and stays as it is.
#define ROWQUILT_SET_DEFAULT(member, kind, value, low, high, slot, ...) member = value;
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_SET_DEFAULT)
#undef ROWQUILT_SET_DEFAULT
}

int CSitewrightExtension::GetVersion()
{
    return 9;
}

void CSitewrightExtension::Move(const RECT* rect)
{
    // A null rectangle keeps the last position.
    if (rect)
        m_rcObject = *rect;
}

int CSitewrightExtension::UseDIV()
{
    return 1;
}

int CSitewrightExtension::GetDisplayMode()
{
    return 1;
}

void CSitewrightExtension::GetMinimumSize(int& cx, int& cy)
{
    cx = 10;
    cy = 10;
}

// The host's optional hooks that a gallery does not use.
CString CSitewrightExtension::GetBeginOfBodyHTML()
{
    return CString();
}
CString CSitewrightExtension::GetBkColor()
{
    return CString();
}
CString CSitewrightExtension::GetBkImage()
{
    return CString();
}
CString CSitewrightExtension::GetEndOfBodyHTML()
{
    return CString();
}
CString CSitewrightExtension::GetStartofPageHTML()
{
    return CString();
}
CString CSitewrightExtension::GetTheme()
{
    return CString();
}
CString CSitewrightExtension::GetUniqueName()
{
    return CString();
}
CString CSitewrightExtension::GetURL(int)
{
    return CString();
}
void CSitewrightExtension::IncludeFonts(CStringArray&) {}
void CSitewrightExtension::SetID(int) {}
void CSitewrightExtension::SetStyleSheet(LPCWSTR) {}
void CSitewrightExtension::SetURL(int, LPCWSTR) {}
void CSitewrightExtension::SetUniqueName(LPCWSTR) {}
int CSitewrightExtension::GetURLCount()
{
    return 0;
}
int CSitewrightExtension::IncludePngFix()
{
    return 0;
}

void CSitewrightExtension::SetSiteStructure(LPCWSTR xml)
{
    m_xmlSiteStructure.Parse(xml);
}

int CSitewrightExtension::GetAssetCount()
{
    return m_arrImages.GetSize();
}

CString CSitewrightExtension::GetAssetFileName(int index)
{
    if (index < 0 || index >= m_arrImages.GetSize())
        AfxThrowInvalidArgException();
    CString fileName;
    AfxExtractSubString(fileName, m_arrImages[index], 0, u'|');
    return fileName;
}

void CSitewrightExtension::SetAssetFileName(int index, LPCWSTR fileName)
{
    if (index < 0 || index >= m_arrImages.GetSize())
        AfxThrowInvalidArgException();
    CString entry(fileName);
    CString field;
    // Only field 0 changes: renaming "a.jpg|x|y|z|w" to "b.jpg" stores "b.jpg|x|y|z|w". A field
    // the old entry lacks is added empty, so the result still has its four separators.
    for (int k = 1; k <= 4; ++k)
    {
        AfxExtractSubString(field, m_arrImages[index], k, u'|');
        entry += u'|';
        entry += field;
    }
    m_arrImages[index] = entry;
}
