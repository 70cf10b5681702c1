#include <algorithm>

#include "core/CSitewrightExtension.h"
#include "core/Lightbox.h"
#include "output/CImageAddressWriter.h"
#include "output/CImageEntryFields.h"
#include "output/PageText.h"

using namespace std::literals;

CString CSitewrightExtension::GetLinkAddress(const CString& url)
{
    const int fileLink = url.Find(u"file://");
    if (fileLink < 0)
        return url;
    const int lastBackslash = url.ReverseFind(u'\\');
    if (lastBackslash < fileLink)
        return url;
    const CString prefix = url.Mid(fileLink, lastBackslash - fileLink + 1);
    CString replacement(u"./");
    const CString sub = GetPublishSubFolder(url);
    if (!sub.IsEmpty())
    {
        replacement += sub;
        replacement += u'/';
    }
    CString address(url);
    address.Replace(prefix, replacement);
    return address;
}

CString CSitewrightExtension::GetHtml(LPCWSTR)
{
    const int count = m_arrImages.GetSize();
    const int shown = m_nImagesPerPage != 0 ? std::min(m_nImagesPerPage, count) : count;
    const bool lightbox = m_strLightbox != u"(none)";
    const bool strip = m_strLightbox == u"stripjs";

    std::size_t estimate = 64 + std::size_t(m_strLoadMoreLabel.GetLength());
    for (int i = 0; i < shown; ++i)
        estimate += 160 + 3 * std::size_t(m_arrImages[i].GetLength());
    CString html;
    html.Preallocate(int(std::min<std::size_t>(estimate, 1u << 30)));
    std::u16string& out = html.Str();
    CImageAddressWriter addresses(GetSharedFolder(),
                                  [this](LPCWSTR name) { return GetPublishSubFolder(name); });

    out.append(u"<div id=\"$ID$\">\r\n"sv);
    for (int i = 0; i < shown; ++i)
    {
        const CImageEntryFields fields(m_arrImages[i]);
        const std::u16string_view title = fields.Title();
        const std::u16string_view address = addresses.Address(fields.Filename());

        out.append(u"<a href=\""sv);
        if (lightbox)
        {
            out.append(address);
            if (strip)
            {
                out.append(u"\" data-strip-group=\"$ID$\" data-strip-caption=\""sv);
                out.append(title);
                if (i == 0 && !m_strLightboxOptions.IsEmpty())
                {
                    out.append(u"\" data-strip-group-options=\""sv);
                    out.append(m_strLightboxOptions.View());
                }
                out.append(u"\" class=\""sv);
            }
            else
                out.append(u"\" data-rel=\""sv);
            out.append(ReadLightboxValue(m_strLightbox, u"attribute", u"rel", 256).View());
            out.append(u"\">"sv);
        }
        else
        {
            if (fields.URL().find(u"file://") == std::u16string_view::npos)
                out.append(fields.URL());
            else
                out.append(GetLinkAddress(CString(fields.URL())).View());
            out.append(u"\" target=\""sv);
            out.append(fields.Target());
            out.append(u"\">"sv);
        }

        out.append(u"<img src=\""sv);
        out.append(address);
        out.append(u"\" alt=\""sv);
        out.append(title);
        out.push_back(u'"');
        if (!title.empty())
        {
            out.append(u" title=\""sv);
            out.append(title);
            out.push_back(u'"');
        }
        out.push_back(u'>');
        if (m_nCaptionDisplay != 0)
        {
            out.append(u"<div class=\"caption\">"sv);
            if (!title.empty())
            {
                out.append(u"<div class=\"title\">"sv);
                out.append(title);
                out.append(u"</div>"sv);
            }
            const std::size_t before = out.size();
            out.append(u"<div class=\"description\">"sv);
            const std::size_t start = out.size();
            AppendCaptionDescription(out, fields.Description());
            if (out.size() == start)
                out.resize(before);
            else
                out.append(u"</div>"sv);
            out.append(u"</div>"sv);
        }
        out.append(u"</a>"sv);
    }
    out.append(u"</div>\r\n"sv);
    if (m_nImagesPerPage != 0)
    {
        out.append(u"<div id=\"$ID$-loadmore\"><button>"sv);
        out.append(m_strLoadMoreLabel.View());
        out.append(u"</button></div>\r\n"sv);
    }
    return html;
}
