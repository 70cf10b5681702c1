/*
 * Splits "|"-joined image entries into fields and derives default titles from file paths.
 */
#include "editor/ImageEntry.h"

#include <algorithm>

#include "platform/CStringArray.h"

namespace image_entry
{
CString Field(const CString& entry, int k)
{
    CString field;
    AfxExtractSubString(field, entry, k, u'|');
    return field;
}

CString TitleFromPath(const CString& path)
{
    // A missing separator gives -1, so a bare file name is taken from position 0.
    const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    CString title = path.Mid(cut + 1);
    const int dot = title.ReverseFind(u'.');
    if (dot >= 0)
        title = title.Left(dot);
    return title;
}
} // namespace image_entry
