// The property sheet of a gallery: the pages work on copies, and only OK brings them back.
#include "core/CSitewrightExtension.h"
#include "core/SettingsRecordLayout.h"
#include "editor/CRowquiltPage1.h"
#include "editor/CRowquiltPage2.h"
#include "platform/ui/window/CPropertySheet.h"

// The 27 settings fields are those of the settings record except the image list; the Options
// page has a member of the same name for each.
#define ROWQUILT_OPTION_Int32(field, copy) copy(field)
#define ROWQUILT_OPTION_Colour(field, copy) copy(field)
#define ROWQUILT_OPTION_Text(field, copy) copy(field)
#define ROWQUILT_OPTION_List(field, copy)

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
#define ROWQUILT_COPY_IN(field) options.field = field;
#define ROWQUILT_FIELD(field, kind) ROWQUILT_OPTION_##kind(field, ROWQUILT_COPY_IN)
    ROWQUILT_SETTINGS_RECORD(ROWQUILT_FIELD)
#undef ROWQUILT_FIELD
#undef ROWQUILT_COPY_IN

    if (sheet.DoModal() != IDOK)
        return;

    if (!(images.m_arrImages == m_arrImages))
        m_arrImages.Copy(images.m_arrImages);
#define ROWQUILT_COPY_BACK(field) field = options.field;
#define ROWQUILT_FIELD(field, kind) ROWQUILT_OPTION_##kind(field, ROWQUILT_COPY_BACK)
    ROWQUILT_SETTINGS_RECORD(ROWQUILT_FIELD)
#undef ROWQUILT_FIELD
#undef ROWQUILT_COPY_BACK
}
