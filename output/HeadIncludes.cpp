/*
 * Writes the script and style sheet tags for the page's head and adds jQuery to a list of
 * resources. GetHeaderHtml puts the gallery plugin's script first, then the tags that
 * GetLightboxHeaderHtml collects from the chosen lightbox's definition folder.
 */
#include "core/CSitewrightExtension.h"
#include "core/Lightbox.h"
#include "platform/CFileFind.h"

namespace
{
// One head tag for a file of the definition; addressPart is its path inside the definition
// folder. Files that are neither script nor style sheet give no tag.
void AppendFileTag(CString& tags, const CString& name, const CString& fileName,
                   const CString& addressPart)
{
    if (fileName.Find(u".js") >= 0)
    {
        tags += u"<script type=\"text/javascript\" src=\"./";
        tags += name;
        tags += u'/';
        tags += addressPart;
        tags += u"\"></script>\r\n";
    }
    else if (fileName.Find(u".css") >= 0)
    {
        tags += u"<link rel=\"stylesheet\" href=\"./";
        tags += name;
        tags += u'/';
        tags += addressPart;
        tags += u"\" type=\"text/css\">\r\n";
    }
}
} // namespace

// Looks at the folder's own files and at those one level below; deeper folders are skipped. An
// unknown folder gives an empty text.
CString CSitewrightExtension::GetLightboxHeaderHtml(const CString& name)
{
    CString tags;
    const CString folder = GetLightboxFolder(name);
    if (folder.IsEmpty())
        return tags;
    CFileFind finder;
    // The pattern is joined without a separator, so the folder's text must already end with one.
    BOOL more = finder.FindFile(folder + u"*.*");
    while (more)
    {
        // The result tells whether another entry follows, so the last entry is still handled after
        // it turns false.
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        const CString entryName = finder.GetFileName();
        if (!finder.IsDirectory())
        {
            AppendFileTag(tags, name, entryName, entryName);
            continue;
        }
        CFileFind inner;
        BOOL innerMore = inner.FindFile(finder.GetFilePath() + u"/*.*");
        while (innerMore)
        {
            innerMore = inner.FindNextFile();
            if (inner.IsDots() || inner.IsDirectory())
                continue;
            const CString fileName = inner.GetFileName();
            AppendFileTag(tags, name, fileName, entryName + u"/" + fileName);
        }
    }
    return tags;
}

CString CSitewrightExtension::GetHeaderHtml()
{
    CString head(u"<script type=\"text/javascript\" src=\"");
    // Only the folder returned for a .js name is used; if it is empty, the address is the bare
    // file name.
    const CString sub = GetPublishSubFolder(u"x.js");
    if (!sub.IsEmpty())
    {
        head += sub;
        head += u'/';
    }
    head += u"jquery.rowquilt.min.js\"></script>\r\n";
    if (m_strLightbox != u"(none)")
        head += GetLightboxHeaderHtml(m_strLightbox);
    return head;
}

// An entry with exactly this name ends the search, so repeated calls add jQuery once.
void CSitewrightExtension::IncludeResource(CStringArray& resources)
{
    static constexpr const char16_t* kJQuery = u"jquery-1.12.4.min.js";
    for (const CString& entry : resources)
        if (entry == kJQuery)
            return;
    resources.Add(CString(kJQuery));
}
