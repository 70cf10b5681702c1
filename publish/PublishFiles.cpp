#include <set>

#include "core/CSitewrightExtension.h"
#include "core/Lightbox.h"
#include "core/SiteFolders.h"
#include "platform/FileSystem.h"
#include "publish/SiteFiles.h"

CString CSitewrightExtension::PrepareImagesFolder(LPCWSTR root, LPCWSTR fileName)
{
    CString sub = GetPublishSubFolder(fileName);
    CreateFolderChain(CString(root), sub);
    if (!sub.IsEmpty())
        sub += u'/';
    return sub;
}

int CSitewrightExtension::CopyFiles(LPCWSTR folder, LPCWSTR)
{
    const CString pageFolder(folder);
    // Without a folder every path below would start at the file system's root.
    if (pageFolder.IsEmpty())
        return 1;

    CString path;
    // Each image folder is made once per call, not once per image.
    std::set<CString> prepared;
    for (int i = 0; i < m_arrImages.GetSize(); ++i)
    {
        AfxExtractSubString(path, m_arrImages[i], 0, u'|');
        const CString root = GetPublishRoot(pageFolder);
        CString sub = GetPublishSubFolder(path);
        if (prepared.insert(root + sub).second)
            CreateFolderChain(root, sub);
        if (!sub.IsEmpty())
            sub += u'/';
        // A web address names no local file; trying it would read a path below the working folder.
        if (IsWebAddress(path))
            continue;
        CopyFileW(path, root + sub + GetFileNamePart(path), FALSE);
    }

    const CString scriptFolder = pageFolder + PrepareImagesFolder(pageFolder, u"x.js");
    WriteResourceFile(u"jquery.rowquilt.min.js", u"JS", scriptFolder);

    if (m_strLightbox != u"(none)" && IsLightboxName(m_strLightbox))
    {
        CString parent(pageFolder);
        parent.TrimRight(u'/');
        parent += u'/';
        CreateFolderChain(parent, m_strLightbox);
        const CString destination = parent + m_strLightbox + u'/';
        CopyLightboxFolder(GetLightboxFolder(m_strLightbox) + u"*.*", destination);
    }
    return 1;
}
