// The property sheet of a gallery: the pages work on copies, and only OK brings them back.
#include "core/CSitewrightExtension.h"
#include "core/GallerySettings.h"
#include "editor/CRowquiltPage1.h"
#include "editor/CRowquiltPage2.h"
#include "platform/ui/dialogs/CPropertySheet.h"

void CSitewrightExtension::Properties(HWND hwndParent)
{
    CWnd* parent = CWnd::FromHandle(hwndParent);
    CPropertySheet sheet(u"Rowquilt Pro", parent, 0);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;

    CRowquiltPage1 images;
    CRowquiltPage2 options;
    images.GetPSP().dwFlags |= PSP_HASHELP;
    options.GetPSP().dwFlags |= PSP_HASHELP;
    sheet.AddPage(&images);
    sheet.AddPage(&options);

    images.m_pSiteStructure = &m_xmlSiteStructure;
    images.m_arrImages.Copy(m_arrImages);
    // The Options page has a member of the same name for each setting.
#define ROWQUILT_COPY_IN(member, kind, value, low, high, slot, ...) options.member = member;
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_COPY_IN)
#undef ROWQUILT_COPY_IN

    if (sheet.DoModal() != IDOK)
        return;

    if (!(images.m_arrImages == m_arrImages))
        m_arrImages.Copy(images.m_arrImages);
#define ROWQUILT_COPY_BACK(member, kind, value, low, high, slot, ...) member = options.member;
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_COPY_BACK)
#undef ROWQUILT_COPY_BACK
}
