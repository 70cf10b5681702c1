/*
 * Works out where the gallery's files come from and go to. The host stores a root folder, a shared
 * folder and a list of publish entries through the setters, and the getters answer from that
 * stored state. The free functions classify and split texts and use no gallery state.
 */
#include "core/SiteFolders.h"

#include "core/CSitewrightExtension.h"
#include "platform/CWinApp.h"
#include "platform/FileSystem.h"

CString GetHostApplicationFolder()
{
    // Without an application object, the executable's folder stands in.
    if (const CWinApp* app = AfxGetApp())
        return app->GetApplicationFolder();
    return AfxGetExecutableFolder();
}

bool IsWebAddress(const CString& text)
{
    CString lower(text);
    lower.MakeLower();
    return lower.Find(u"http://") >= 0 || lower.Find(u"https://") >= 0;
}

CString GetFileNamePart(const CString& path)
{
    const auto& s = path.Str();
    const auto cut = s.find_last_of(u"\\/");
    return cut == std::u16string::npos ? path : CString(s.substr(cut + 1));
}

bool IsSubFolderInside(std::u16string_view sub)
{
    return platform::WhyNotInsideFolder(sub) == nullptr;
}

void CSitewrightExtension::SetRootFolder(LPCWSTR folder)
{
    m_strRootFolder = folder;
}

void CSitewrightExtension::SetSharedFolder(LPCWSTR folder)
{
    m_strSharedFolder = folder;
}

void CSitewrightExtension::SetPublishFolders(CStringArray& folders)
{
    // The new list replaces the old one, so repeated calls do not accumulate entries.
    m_arrPublishFolders.RemoveAll();
    for (const CString& entry : folders)
        m_arrPublishFolders.Add(entry);
}

CString CSitewrightExtension::GetPublishRoot(LPCWSTR fallback) const
{
    return m_strRootFolder.IsEmpty() ? CString(fallback) : m_strRootFolder;
}

CString CSitewrightExtension::GetSharedFolder() const
{
    return m_strSharedFolder;
}

// Entries have the form "extension|sub-folder". For "C:\pics\Photo.JPG" the name is "Photo.JPG"
// and the extension "jpg", so "jpg|images" gives "images". The result is empty when the name has
// no dot or no entry matches.
CString CSitewrightExtension::GetPublishSubFolder(LPCWSTR fileName)
{
    std::u16string_view path(fileName ? fileName : u"");
    // The last path component, after a drive such as C: and any folder separator.
    if (path.size() >= 2 && path[1] == u':')
        path.remove_prefix(2);
    const auto cut = path.find_last_of(u"\\/");
    const std::u16string_view name = cut == path.npos ? path : path.substr(cut + 1);
    const auto dot = name.rfind(u'.');
    if (dot == name.npos || name.size() - dot > 255)
        return CString();
    CString extension(name.substr(dot));
    extension.MakeLower();
    extension.Remove(u'.');

    CString result;
    CString field;
    for (int i = 0; i < m_arrPublishFolders.GetSize(); ++i)
    {
        // The stored entry itself is lowered, so the returned sub-folder is lower case too.
        CString& entry = m_arrPublishFolders.ElementAt(i);
        entry.MakeLower();
        AfxExtractSubString(field, entry, 0, u'|');
        if (field != extension)
            continue;
        // An entry whose sub-folder would lead out of the site is passed over, so that the page's
        // addresses and the published files agree on a place inside it.
        AfxExtractSubString(field, entry, 1, u'|');
        // The loop runs on, so the last acceptable entry for an extension wins.
        if (IsSubFolderInside(field.View()))
            result = field;
    }
    return result;
}
