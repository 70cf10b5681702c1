#include "host/CSitePublisher.h"

#include <QDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unordered_set>

#include "host/CSettingsRecord.h"
#include "host/CWebImagePublisher.h"
#include "host/HostSupport.h"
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

// The value a browser gives an attribute written as text: character references decoded.
std::string AttributeValue(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (semicolon == std::string::npos || semicolon - i > 10)
        {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, semicolon - i - 1);
        static const std::pair<const char*, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& [n, c] : kNamed)
            if (name == n)
            {
                out += c;
                known = true;
            }
        if (!known && name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
            if (code > 0 && code < 0x80)
            {
                out += char(code);
                known = true;
            }
        }
        if (!known)
        {
            out += text[i];
            continue;
        }
        i = semicolon;
    }
    return out;
}

// The file an address inside the site names, relative to the page's folder.
std::string PercentDecoded(const std::string& address)
{
    std::string out;
    for (std::size_t i = 0; i < address.size(); ++i)
    {
        if (address[i] == '%' && i + 2 < address.size() + 0 && std::isxdigit(static_cast<unsigned char>(address[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(address[i + 2])))
        {
            out += char(std::stoi(address.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += address[i];
    }
    return out;
}

// A JSON string that can stand inside a script element: no "</script>" or line end can end it.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c < 0x20 || c == '<' || c == '>' || c == '&')
        {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
        {
            // The line and paragraph separators end a line in older script engines.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// The image addresses of a page as the browser reads them, in the order of the entries: the
// markup's img elements, then the load-more list.
std::vector<std::string> ImageAddresses(const std::string& page)
{
    std::vector<std::string> addresses;
    // A gallery of many thousand pictures is looked up here, not searched, for every address.
    std::unordered_set<std::string> seen;
    for (const char* lead : {"<img src=\"", "{ \"src\" : \""})
        for (std::size_t at = page.find(lead); at != std::string::npos; at = page.find(lead, at))
        {
            at += std::strlen(lead);
            const std::size_t end = page.find('"', at);
            if (end == std::string::npos)
                break;
            const std::string value = AttributeValue(page.substr(at, end - at));
            if (seen.insert(value).second)
                addresses.push_back(value);
        }
    return addresses;
}
} // namespace

std::string PluginDefaultsLine(const std::string& page,
                               const std::map<std::string, std::pair<int, int>>& gridSizes)
{
    std::string sizes;
    for (const std::string& address : ImageAddresses(page))
    {
        const auto it = gridSizes.find(PercentDecoded(address));
        if (it == gridSizes.end())
            continue;
        sizes += (sizes.empty() ? "" : ",") + JsonString(address) + ":[" +
                 std::to_string(it->second.first) + "," + std::to_string(it->second.second) + "]";
    }
    return std::string("<script>$.fn.rowquilt.defaults.copies = {\"sharp\":") +
           JsonString(CWebImagePublisher::kSharpFolder) + ",\"large\":" +
           JsonString(CWebImagePublisher::kLargeFolder) + ",\"sizes\":{" + sizes + "}};</script>";
}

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
    if (!QDir().mkpath(QString::fromStdU16String(m_strOutDir.Str())))
    {
        error = "cannot create the folder " + m_strOutDir.ToUtf8();
        return false;
    }
    for (const CProject::Gallery& g : m_project.m_galleries)
        if (std::none_of(pages.begin(), pages.end(),
                         [&](const CProjectPage& p) { return p.m_strUrl == g.m_strPage; }))
            m_arrWarnings.push_back(
                "gallery " + g.m_strId.ToUtf8() + " sits on the page \"" + g.m_strPage.ToUtf8() +
                "\", which the site structure does not hold; it is not published");
    CWebImagePublisher images(m_imageSettings, m_strOutDir);
    // The pages are written once the images are done: the line that hands the plugin the grid
    // copies' sizes needs them.
    struct SPage
    {
        std::string m_strPath;
        CString m_strText;
        int m_nDefaultsAt;
        bool m_bGallery;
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
        for (CProject::Gallery* g : galleries)
        {
            CheckImages(page, *g);
            g->m_pObject->SetRootFolder(m_strOutDir);
            // The module ignores what fails (one gallery never stops the site); the platform
            // keeps each failed write for the host to report. Its image copies are taken over
            // for the image step that follows.
            images.CaptureCopies(*g->m_pObject, GridBoxOf(*g),
                                 [&] { g->m_pObject->CopyFiles(m_strOutDir, u""); });
            CollectFailedWrites();
        }
        texts.push_back({(m_strOutDir + page.m_strUrl).ToUtf8(), text, m_nDefaultsAt,
                         !galleries.empty()});
    }
    images.Run(m_arrWarnings);
    CollectFailedWrites();
    for (const SPage& page : texts)
    {
        std::string utf8 = page.m_strText.ToUtf8();
        if (page.m_bGallery && !m_imageSettings.m_bOriginals)
        {
            const std::size_t at = page.m_strText.Left(page.m_nDefaultsAt).ToUtf8().size();
            utf8.insert(at, PluginDefaultsLine(utf8, images.GridSizes()) + "\r\n");
        }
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
    const int rowHeight = record.m_values[std::size_t(CSettingsRecord::IndexOf("m_nRowHeight"))].number;
    const CString max = record.m_values[std::size_t(CSettingsRecord::IndexOf("m_strMaxRowHeight"))].text;
    return CWebImagePublisher::GridBoxFor(rowHeight, max.ToUtf8(),
                                          gallery.m_rcObject.right - gallery.m_rcObject.left,
                                          m_imageSettings.m_nMaxEdge);
}

void CSitePublisher::CollectFailedWrites()
{
    TakeFailedWriteWarnings(m_arrWarnings, m_setMissingFiles);
}

void CSitePublisher::ProvideResources(const std::vector<CProject::Gallery*>& galleries,
                                      CString& head)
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
        QDir().mkpath(QString::fromStdU16String((m_strOutDir + sub).Str()));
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
            AppendLine(head,
                       u"<script type=\"text/javascript\" src=\"" + address + u"\"></script>");
        else if (EndsWith(lower, u".css"))
            AppendLine(head,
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
    CString head;
    ProvideResources(galleries, head);

    // Galleries of one kind ask for the same files; each tag is included once.
    std::vector<CString> tags;
    CString styles, body, ready;
    for (CProject::Gallery* g : galleries)
    {
        CSitewrightExtension& object = *g->m_pObject;
        const CString& id = g->m_strId;
        for (const CString& line : SplitLines(ReplaceId(object.GetHeaderHtml(), id)))
            if (std::find(tags.begin(), tags.end(), line) == tags.end())
                tags.push_back(line);
        AppendFragment(styles, ReplaceId(object.GetCSS(), id));
        const int width = g->m_rcObject.right - g->m_rcObject.left;
        CString box;
        if (width > 0)
            box.Format(
                u"<div class=\"swobject\" style=\"max-width: %dpx; margin: 0 auto 16px auto;\">",
                width);
        else
            box = u"<div class=\"swobject\" style=\"margin: 0 auto 16px auto;\">";
        AppendLine(body, box);
        AppendFragment(body, ReplaceId(object.GetHtml(u""), id));
        AppendLine(body, u"</div>");
        AppendFragment(ready, ReplaceId(object.GetDocumentReadyScript(), id));
    }
    for (const CString& tag : tags)
        AppendLine(head, tag);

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
    html += head;
    m_nDefaultsAt = html.GetLength();
    AppendLine(html, u"<style type=\"text/css\">");
    AppendLine(html,
               u"body { margin: 0; padding: 16px; font-family: sans-serif; background: #f4f4f4; }");
    AppendLine(html, u"h1.swtitle { font-size: 24px; font-weight: normal; margin: 0 0 16px 0; }");
    html += styles;
    AppendLine(html, u"</style>");
    AppendLine(html, u"</head>");
    AppendLine(html, u"<body>");
    // The page's content is its main landmark, so that a screen reader can go straight to it.
    AppendLine(html, u"<main>");
    AppendLine(html, u"<h1 class=\"swtitle\">" + title + u"</h1>");
    html += body;
    AppendLine(html, u"</main>");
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
