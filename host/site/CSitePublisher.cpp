#include "host/site/CSitePublisher.h"

#include <QDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/GallerySettings.h"
#include "host/project/CSettingsRecord.h"
#include "host/project/HostSupport.h"
#include "host/site/CSiteState.h"
#include "host/site/LightboxCheck.h"
#include "host/site/PageImages.h"
#include "host/webimage/CWebImagePublisher.h"
#include "host/webimage/RowHeight.h"
#include "output/HtmlText.h"
#include "platform/CWinApp.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"

namespace
{
const CString kCrLf = u"\r\n";

void AppendLine(CString& text, const CString& line)
{
    text += line;
    text += kCrLf;
}

bool IsPlainFileName(const CString& name)
{
    return !name.IsEmpty() && name.Find(u'/') < 0 && name.Find(u'\\') < 0 && name != u"." &&
           name != u"..";
}

bool IsWebAddressText(CString text)
{
    text.MakeLower();
    return text.Find(u"http://") >= 0 || text.Find(u"https://") >= 0;
}

bool EndsWith(const CString& text, LPCWSTR tail)
{
    const CString t(tail);
    return text.GetLength() >= t.GetLength() && text.Right(t.GetLength()) == t;
}

// Lines of a fragment without their line ends, so that tags from several galleries can be
// compared; empty lines are dropped.
std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    int start = 0;
    while (start < text.GetLength())
    {
        int end = text.Find(u'\n', start);
        if (end < 0)
            end = text.GetLength();
        CString line = text.Mid(start, end - start);
        line.TrimRight(u'\r');
        if (!line.IsEmpty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The fragments end their lines with CR LF; a fragment that does not end its last line gets one.
void AppendFragment(CString& text, const CString& fragment)
{
    text += fragment;
    if (!fragment.IsEmpty() && !EndsWith(fragment, u"\n"))
        text += kCrLf;
}

CString ReplaceId(CString text, const CString& id)
{
    text.Replace(u"$ID$", id);
    return text;
}

// The folders of sub (separated by "/") below the site's folder, one at a time.
void MakeSiteFolders(const CString& site, const CString& sub)
{
    const std::string base = site.ToUtf8(), path = sub.ToUtf8();
    for (std::size_t slash = path.find('/');; slash = path.find('/', slash + 1))
    {
        platform::MakeFolder(base + path.substr(0, slash));
        if (slash == std::string::npos)
            break;
    }
}
} // namespace

CString EscapeHtml(const CString& text)
{
    CString out;
    AppendHtmlText(out.Str(), text.View());
    return out;
}

void TakeFailedWriteWarnings(std::vector<std::string>& warnings, std::set<std::string>& missing)
{
    for (const platform::FailedWrite& failed : platform::TakeFailedWrites())
    {
        warnings.push_back("cannot write " + failed.path + ": " + failed.cause);
        missing.insert(failed.path);
    }
}

std::string MissingFilesMessage(std::size_t count)
{
    return "published with " + std::to_string(count) + (count == 1 ? " file" : " files") +
           " missing";
}

CSitePublisher::CSitePublisher(CProject& project, const std::string& outDir)
    : m_project(project), m_strOutDir(CString::FromUtf8(outDir))
{
    if (!EndsWith(m_strOutDir, u"/"))
        m_strOutDir += u'/';
}

bool CSitePublisher::Publish(std::string& error)
{
    // Only what fails while this site is written counts against it.
    platform::TakeFailedWrites();
    std::vector<CProjectPage> pages;
    if (!m_project.GetPages(pages, error))
        return false;
    if (!CreateFolders(m_strOutDir.ToUtf8(), error))
        return false;
    for (const CProject::Gallery& g : m_project.m_galleries)
        if (std::none_of(pages.begin(), pages.end(),
                         [&](const CProjectPage& p) { return p.m_strUrl == g.m_strPage; }))
            m_arrWarnings.push_back(
                "gallery " + g.m_strId.ToUtf8() + " sits on the page \"" + g.m_strPage.ToUtf8() +
                "\", which the site structure does not hold; it is not published");
    // One publish at a time into a site, so that its record stays in step with its files; and
    // no file or folder of the site is written through a link planted at one of its folders.
    CSiteState state;
    std::string unkept;
    if (!state.Lock(m_strOutDir.ToUtf8(), unkept))
        m_arrWarnings.push_back(unkept);
    platform::SetConfinedFolder(m_strOutDir.ToUtf8());
    struct SConfinedScope
    {
        ~SConfinedScope() { platform::SetConfinedFolder({}); }
    } confined;
    CWebImagePublisher images(m_imageSettings, m_strOutDir, state.RecordPath());
    // The pages are written once the images are done: the line that hands the plugin the grid
    // copies' sizes needs them.
    struct SPage
    {
        std::string m_strPath;
        CString m_strText;
        int m_nDefaultsAt;
        std::vector<SMarkup> m_markups;
        std::vector<SPageGallery> m_galleries;
    };
    std::vector<SPage> texts;
    for (const CProjectPage& page : pages)
    {
        std::vector<CProject::Gallery*> galleries;
        for (CProject::Gallery& g : m_project.m_galleries)
            if (g.m_strPage == page.m_strUrl)
                galleries.push_back(&g);
        // The page flows from top to bottom, so the designer's vertical order is kept.
        std::stable_sort(galleries.begin(), galleries.end(),
                         [](const CProject::Gallery* a, const CProject::Gallery* b)
                         {
                             if (a->m_rcObject.top != b->m_rcObject.top)
                                 return a->m_rcObject.top < b->m_rcObject.top;
                             return a->m_rcObject.left < b->m_rcObject.left;
                         });
        const CString text = BuildPage(page, galleries);
        std::vector<SPageGallery> shown;
        for (CProject::Gallery* g : galleries)
        {
            shown.push_back(PageGalleryOf(*g));
            CheckImages(page, *g);
            CheckLightbox(*g);
            g->m_pObject->SetRootFolder(m_strOutDir);
            // The module ignores what fails (one gallery never stops the site); the platform
            // keeps each failed write for the host to report. Its image copies are taken over
            // for the image step that follows.
            images.CaptureCopies(*g->m_pObject, GridBoxOf(*g),
                                 [&] { g->m_pObject->CopyFiles(m_strOutDir, u""); });
            CollectFailedWrites();
        }
        texts.push_back({(m_strOutDir + page.m_strUrl).ToUtf8(), text, m_nDefaultsAt,
                         m_markups, std::move(shown)});
    }
    images.Run(m_arrWarnings);
    CollectFailedWrites();
    for (SPage& page : texts)
    {
        for (SPageGallery& g : page.m_galleries)
            for (SPageGallery::SEntry& e : g.m_entries)
            {
                const CWebImagePublisher::SGridCopy grid = images.GridCopyOf(e.m_strFile);
                e.m_nWidth = grid.m_nWidth;
                e.m_nHeight = grid.m_nHeight;
                e.m_bAvif = grid.m_bAvif;
            }
        const std::string utf8 = PageWithCopies(page.m_strText, page.m_nDefaultsAt,
                                                page.m_markups, page.m_galleries);
        // A page that cannot be written is missing like any other file; the other pages go on.
        if (platform::WriteFileIfChanged(page.m_strPath, utf8.data(), utf8.size()))
            m_arrPages.push_back(page.m_strPath);
        CollectFailedWrites();
    }
    return true;
}

CWebImagePublisher::SGridBox CSitePublisher::GridBoxOf(CProject::Gallery& gallery)
{
    const CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery.m_pObject));
    // A number outside the Options page's range (typed in its edit, or from a forged record)
    // sizes the copies as the nearest the range allows.
    const int rowHeight =
        std::clamp(record.m_values[std::size_t(CSettingsRecord::IndexOf("m_nRowHeight"))].number,
                   setting::m_nRowHeight.low, setting::m_nRowHeight.high);
    const CString max = record.m_values[std::size_t(CSettingsRecord::IndexOf("m_strMaxRowHeight"))].text;
    return CWebImagePublisher::GridBoxFor(rowHeight, max.ToUtf8(),
                                          gallery.m_rcObject.right - gallery.m_rcObject.left,
                                          m_imageSettings.m_nMaxEdge);
}

void CSitePublisher::CheckLightbox(CProject::Gallery& gallery)
{
    const CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery.m_pObject));
    const CString name =
        record.m_values[std::size_t(CSettingsRecord::IndexOf("m_strLightbox"))].text;
    if (!m_setCheckedLightboxes.insert(name).second)
        return;
    for (const std::string& problem : LightboxProblems(name))
        m_arrWarnings.push_back(problem);
}

SPageGallery CSitePublisher::PageGalleryOf(CProject::Gallery& gallery)
{
    const CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery.m_pObject));
    const auto value = [&](const char* name) -> const CSettingsRecord::Value&
    { return record.m_values[std::size_t(CSettingsRecord::IndexOf(name))]; };
    SPageGallery g;
    g.m_strId = gallery.m_strId.ToUtf8();
    g.m_bCaptions = value("m_nCaptionDisplay").number != 0;
    g.m_nRowHeight = value("m_nRowHeight").number;
    bool limit = false;
    double cap = 0;
    if (ReadMaxRowHeight(value("m_strMaxRowHeight").text.ToUtf8(), g.m_nRowHeight, limit, cap) &&
        limit)
        g.m_dMaxRowHeight = cap;
    g.m_nMargins = value("m_nMargins").number;
    g.m_nBorder = value("m_nBorder").number;
    g.m_nWidth = gallery.m_rcObject.right - gallery.m_rcObject.left;
    const CStringArray& images = value("m_arrImages").list;
    // As the markup counts them: a page size of 0 shows every entry, a negative one none.
    const int perPage = value("m_nImagesPerPage").number;
    g.m_nShown = std::size_t(perPage == 0 ? images.GetSize()
                                          : std::clamp(perPage, 0, int(images.GetSize())));
    CString field;
    for (int i = 0; i < images.GetSize(); ++i)
    {
        SPageGallery::SEntry e;
        AfxExtractSubString(field, images[i], 0, u'|');
        e.m_strFile = field.ToUtf8();
        AfxExtractSubString(field, images[i], 1, u'|');
        e.m_strTitle = field.ToUtf8();
        AfxExtractSubString(field, images[i], 2, u'|');
        e.m_strDescription = field.ToUtf8();
        g.m_entries.push_back(std::move(e));
    }
    return g;
}

std::string CSitePublisher::PageWithCopies(const CString& text, int defaultsAt,
                                           const std::vector<SMarkup>& markups,
                                           const std::vector<SPageGallery>& galleries) const
{
    std::string out;
    int from = 0;
    const auto take = [&](int to)
    {
        out += text.Mid(from, to - from).ToUtf8();
        from = to;
    };
    for (std::size_t i = 0; i < markups.size() && i < galleries.size(); ++i)
    {
        take(markups[i].m_nStart);
        out += MarkupWithCopies(text.Mid(from, markups[i].m_nLength).ToUtf8(), galleries[i]);
        from += markups[i].m_nLength;
    }
    take(defaultsAt);
    if (!galleries.empty() && !m_imageSettings.m_bOriginals)
        out += CopiesLine(galleries) + "\r\n";
    take(text.GetLength());
    return out;
}

void CSitePublisher::CollectFailedWrites()
{
    TakeFailedWriteWarnings(m_arrWarnings, m_setMissingFiles);
}

void CSitePublisher::ProvideResources(const std::vector<CProject::Gallery*>& galleries,
                                      CString& tags)
{
    CStringArray resources;
    for (CProject::Gallery* g : galleries)
        g->m_pObject->IncludeResource(resources);
    const CString appFolder = AfxGetApp()->GetApplicationFolder();
    for (const CString& name : resources)
    {
        if (!IsPlainFileName(name))
        {
            m_arrWarnings.push_back("a gallery asks for the resource \"" + name.ToUtf8() +
                                    "\", which is no plain file name; it is left out");
            continue;
        }
        const CString sub = m_project.GetPublishSubFolder(name);
        const CString address = sub.IsEmpty() ? name : sub + u"/" + name;
        const CString source = appFolder + name;
        if (!platform::FileExists(source))
        {
            m_arrWarnings.push_back("the resource " + source.ToUtf8() +
                                    " that a gallery asks for is not installed");
            continue;
        }
        // A folder that cannot be made shows as the copy's failure to write into it.
        MakeSiteFolders(m_strOutDir, sub);
        const CString target = m_strOutDir + address;
        const std::size_t warnings = m_arrWarnings.size();
        const bool copied = CopyFileW(source, target, FALSE) != FALSE;
        CollectFailedWrites();
        // A source that cannot be read is no failed write, but the file is missing all the same.
        if (!copied && m_arrWarnings.size() == warnings)
        {
            m_arrWarnings.push_back("cannot copy " + source.ToUtf8() + " to " + target.ToUtf8());
            m_setMissingFiles.insert(target.ToUtf8());
        }
        CString lower = name;
        lower.MakeLower();
        if (EndsWith(lower, u".js"))
            AppendLine(tags,
                       u"<script type=\"text/javascript\" src=\"" + address + u"\"></script>");
        else if (EndsWith(lower, u".css"))
            AppendLine(tags,
                       u"<link rel=\"stylesheet\" href=\"" + address + u"\" type=\"text/css\">");
    }
}

void CSitePublisher::CheckImages(const CProjectPage& page, CProject::Gallery& gallery)
{
    const int count = gallery.m_pObject->GetAssetCount();
    for (int i = 0; i < count; ++i)
    {
        const CString file = gallery.m_pObject->GetAssetFileName(i);
        if (IsWebAddressText(file))
            continue;
        if (file.IsEmpty() || !platform::FileExists(file))
        {
            // A link to a device or a folder exists, but is no picture to publish.
            struct stat st
            {
            };
            const bool exists = !file.IsEmpty() && ::stat(file.ToUtf8().c_str(), &st) == 0;
            m_arrWarnings.push_back(page.m_strUrl.ToUtf8() + ", gallery " +
                                    gallery.m_strId.ToUtf8() + ": the image \"" + file.ToUtf8() +
                                    (exists ? "\" is not a regular file" : "\" does not exist") +
                                    "; the page refers to a missing file");
        }
    }
}

CString CSitePublisher::BuildPage(const CProjectPage& page,
                                  const std::vector<CProject::Gallery*>& galleries)
{
    CString scripts;
    ProvideResources(galleries, scripts);

    // Galleries of one kind ask for the same files; each tag is included once.
    std::vector<CString> tags;
    CString styles, body, ready;
    int widest = 0;
    std::vector<SMarkup> markups;
    for (CProject::Gallery* g : galleries)
    {
        CSitewrightExtension& object = *g->m_pObject;
        const CString& id = g->m_strId;
        for (const CString& line : SplitLines(ReplaceId(object.GetHeaderHtml(), id)))
            if (std::find(tags.begin(), tags.end(), line) == tags.end())
                tags.push_back(line);
        AppendFragment(styles, ReplaceId(object.GetCSS(), id));
        const int width = g->m_rcObject.right - g->m_rcObject.left;
        widest = std::max(widest, width);
        CString box;
        if (width > 0)
            box.Format(
                u"<div class=\"swobject\" style=\"max-width: %dpx; margin: 0 auto 16px auto;\">",
                width);
        else
            box = u"<div class=\"swobject\" style=\"margin: 0 auto 16px auto;\">";
        AppendLine(body, box);
        const CString markup = ReplaceId(object.GetHtml(u""), id);
        markups.push_back({body.GetLength(), markup.GetLength()});
        AppendFragment(body, markup);
        AppendLine(body, u"</div>");
        AppendFragment(ready, ReplaceId(object.GetDocumentReadyScript(), id));
    }
    for (const CString& tag : tags)
        AppendLine(scripts, tag);

    const CString title = EscapeHtml(m_project.m_strTitle);
    const CString pageName = EscapeHtml(page.m_strName);
    CString html;
    AppendLine(html, u"<!DOCTYPE html>");
    AppendLine(html, u"<html lang=\"en\">");
    AppendLine(html, u"<head>");
    AppendLine(html, u"<meta charset=\"utf-8\">");
    AppendLine(html, u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    // What search results show of the page: the site's own description, else its title.
    const CString description = m_project.m_strDescription.IsEmpty()
                                    ? title
                                    : EscapeHtml(m_project.m_strDescription);
    AppendLine(html, u"<meta name=\"description\" content=\"" + description + u"\">");
    AppendLine(html,
               u"<title>" + (pageName.IsEmpty() ? title : pageName + u" - " + title) + u"</title>");
    // The site has no icon; this keeps browsers from asking for one.
    AppendLine(html, u"<link rel=\"icon\" href=\"data:,\">");
    AppendLine(html, u"<style type=\"text/css\">");
    AppendLine(html,
               u"body { margin: 0; padding: 16px; font-family: sans-serif; background: #f4f4f4; }");
    AppendLine(html,
               u"h1.swtitle { font-size: 24px; font-weight: normal; margin: 0 auto 16px auto; }");
    // The page paints before its scripts have run. Until the plugin first lays a gallery out
    // (and gives its container a height in its style) the entries have no boxes: captions would
    // otherwise show in their empty boxes and be seen moving into the rows, and the browser
    // would count every lazy picture as near the view and fetch it before the first ones.
    if (!galleries.empty())
        AppendLine(html, u".rowquilt:not([style]) > a, .rowquilt:not([style]) > div:not(.spinner), "
                         u".rowquilt:not([style]) > figure { display: none; }");
    html += styles;
    AppendLine(html, u"</style>");
    AppendLine(html, u"</head>");
    AppendLine(html, u"<body>");
    // The page's content is its main landmark, so that a screen reader can go straight to it.
    AppendLine(html, u"<main>");
    // The heading stands over the galleries, centred as they are, in the widest one's box.
    CString heading(u"<h1 class=\"swtitle\">");
    if (widest > 0)
        heading.Format(u"<h1 class=\"swtitle\" style=\"max-width: %dpx;\">", widest);
    AppendLine(html, heading + title + u"</h1>");
    m_markups.clear();
    for (const SMarkup& m : markups)
        m_markups.push_back({html.GetLength() + m.m_nStart, m.m_nLength});
    html += body;
    AppendLine(html, u"</main>");
    // The scripts and the lightbox's sheet come after the content, so that the heading and the
    // page's frame paint while they load; they run in their order, before the ready block.
    html += scripts;
    m_nDefaultsAt = html.GetLength();
    if (!ready.IsEmpty())
    {
        AppendLine(html, u"<script type=\"text/javascript\">");
        AppendLine(html, u"$(document).ready(function()");
        AppendLine(html, u"{");
        html += ready;
        AppendLine(html, u"});");
        AppendLine(html, u"</script>");
    }
    AppendLine(html, u"</body>");
    AppendLine(html, u"</html>");
    return html;
}
