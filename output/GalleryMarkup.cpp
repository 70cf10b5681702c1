#include <algorithm>
#include <deque>
#include <type_traits>

#include "core/CSitewrightExtension.h"
#include "core/Lightbox.h"
#include "output/CImageAddressWriter.h"
#include "output/CImageEntryFields.h"
#include "output/PageText.h"
#include "output/TextScan.h"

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

namespace
{
// What one image of the markup shows, read from its entry once: views into the entry, into the
// address writer and into the texts kept for the call, and what the entry's one pass noted of
// the title and the description. The title is written twice or more, and most texts hold
// nothing that their markup writes otherwise, so that they are copied without a further look.
struct CMarkupEntry
{
    std::u16string_view title;
    std::u16string_view description;
    std::u16string_view link;
    std::u16string_view target;
    std::u16string_view rel;
    CImageAddressWriter::CAddress address;
    const CImageEntryFields::CMarks* marks = nullptr;

    std::size_t TitleQuotes() const { return marks->titleQuotes; }
    // The caption drops CRs and nothing else.
    bool HasCaption() const { return description.size() > marks->descriptionCRs; }
};

// The markup of one image, put into a CTextLength or a CTextCursor.
class CMarkupItem
{
public:
    bool m_bLightbox = false;
    bool m_bStrip = false;
    bool m_bCaptions = false;
    // Written into the first image only.
    std::u16string_view m_stripOptions;

    template <class Sink> void Put(Sink& out, const CMarkupEntry& e, bool first) const
    {
        out.Put(u"<a href=\"");
        if (m_bLightbox)
        {
            Put(out, e.address);
            if (m_bStrip)
            {
                out.Put(u"\" data-strip-group=\"$ID$\" data-strip-caption=\"");
                PutTitle(out, e);
                if (first && !m_stripOptions.empty())
                {
                    out.Put(u"\" data-strip-group-options=\"");
                    PutAttributeText(out, m_stripOptions);
                }
                out.Put(u"\" class=\"");
            }
            else
                out.Put(u"\" data-rel=\"");
            out.Put(e.rel);
        }
        else
        {
            out.Put(e.link);
            out.Put(u"\" target=\"");
            out.Put(e.target);
        }
        out.Put(u"\"><img src=\"");
        Put(out, e.address);
        out.Put(u"\" alt=\"");
        PutTitle(out, e);
        if (!e.title.empty())
        {
            out.Put(u"\" title=\"");
            PutTitle(out, e);
        }
        out.Put(u"\">");
        if (m_bCaptions)
        {
            out.Put(u"<div class=\"caption\">");
            if (!e.title.empty())
            {
                out.Put(u"<div class=\"title\">");
                out.Put(e.title);
                out.Put(u"</div>");
            }
            if (e.HasCaption())
            {
                out.Put(u"<div class=\"description\">");
                const CImageEntryFields::CMarks& marks = *e.marks;
                if constexpr (std::is_same_v<Sink, CTextLength>)
                    out.PutUnits(e.description.size() - marks.descriptionCRs +
                                 3 * marks.descriptionLFs);
                else if (marks.LineEnds() == 0)
                    out.Put(e.description);
                else if (marks.LineEndsKept())
                    PutCaptionDescription(out, e.description, marks.lineEnds, marks.LineEnds());
                else
                    PutCaptionDescription(out, e.description);
                out.Put(u"</div>");
            }
            out.Put(u"</div>");
        }
        out.Put(u"</a>");
    }

private:
    template <class Sink> static void Put(Sink& out, const CImageAddressWriter::CAddress& address)
    {
        out.Put(address.folder);
        out.Put(address.name);
    }
    template <class Sink> static void PutTitle(Sink& out, const CMarkupEntry& e)
    {
        if constexpr (std::is_same_v<Sink, CTextLength>)
            out.PutUnits(e.title.size() + 5 * e.TitleQuotes());
        else if (e.TitleQuotes() == 0)
            out.Put(e.title);
        else
            PutAttributeText(out, e.title);
    }
};

bool HoldsFileLink(std::u16string_view url)
{
    for (std::size_t colon = FindUnit(url, u':'); colon != url.npos;
         colon = FindUnit(url, u':', colon + 1))
        if (colon >= 4 && url.substr(colon - 4, 7) == u"file://")
            return true;
    return false;
}
} // namespace

CString CSitewrightExtension::GetHtml(LPCWSTR)
{
    const int count = m_arrImages.GetSize();
    const int shown = m_nImagesPerPage != 0 ? std::min(m_nImagesPerPage, count) : count;
    CMarkupItem item;
    item.m_bLightbox = m_strLightbox != u"(none)";
    item.m_bStrip = m_strLightbox == u"stripjs";
    item.m_bCaptions = m_nCaptionDisplay != 0;
    item.m_stripOptions = m_strLightboxOptions.View();

    // Every image is read once into its pieces, which give the exact length of its markup; the
    // text is lengthened by that much and the pieces written there while the entry is at hand.
    CImageAddressWriter addresses(GetSharedFolder(),
                                  [this](LPCWSTR name) { return GetPublishSubFolder(name); });
    std::deque<CString> texts;
    const std::u16string_view opening = u"<div id=\"$ID$\">\r\n"sv;
    CString closing(u"</div>\r\n");
    if (m_nImagesPerPage != 0)
    {
        closing += u"<div id=\"$ID$-loadmore\"><button>";
        closing += m_strLoadMoreLabel;
        closing += u"</button></div>\r\n";
    }
    // Read once for the whole text: checking the definition's file for changes costs more than
    // an image's whole link, and within one call every link must carry the same value anyway.
    const CString rel =
        item.m_bLightbox ? ReadLightboxValue(m_strLightbox, u"attribute", u"rel", 256) : CString();

    CString html;
    std::u16string& out = html.Str();
    // Room for what most galleries need, so that the text is seldom moved while it grows: the
    // markup of an image is its fixed part and about twice its entry.
    {
        CImageEntryFields::CMarks none;
        CMarkupEntry empty{{}, {}, {}, {}, rel.View(), {}, &none};
        CTextLength fixed;
        item.Put(fixed, empty, false);
        std::size_t room =
            opening.size() + closing.View().size() + m_strLightboxOptions.View().size();
        for (int i = 0; i < shown; ++i)
            room += fixed.Length() + 2 * std::size_t(m_arrImages[i].GetLength());
        out.reserve(room);
    }
    out.append(opening);
    CImageEntryFields::CMarks marks;
    for (int i = 0; i < shown; ++i)
    {
        const CImageEntryFields fields(m_arrImages[i], marks);
        CMarkupEntry e{fields.Title(),
                       fields.Description(),
                       fields.URL(),
                       fields.Target(),
                       {},
                       addresses.Address(fields.Filename(), marks.fileSeparator,
                                         marks.fileColonSlash),
                       &marks};
        if (item.m_bLightbox)
            e.rel = rel.View();
        else if (marks.urlColon && HoldsFileLink(e.link))
            e.link = texts.emplace_back(GetLinkAddress(CString(e.link))).View();
        CTextLength length;
        item.Put(length, e, i == 0);
        CTextCursor cursor(Extend(out, length.Length()));
        item.Put(cursor, e, i == 0);
    }
    out.append(closing.View());
    return html;
}
