#include <algorithm>
#include <cassert>
#include <deque>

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
// address writer and into the texts kept for the call.
struct CMarkupEntry
{
    std::u16string_view title;
    std::u16string_view description;
    std::u16string_view link;
    std::u16string_view target;
    CImageAddressWriter::CAddress address;
    // Whether the title holds a double quote, which its attributes write otherwise; looked for
    // once, since the title is written twice or more.
    bool titleQuoted = false;
};

// The markup of one image. Each text is scanned only where it is written, and the text is first
// lengthened by a bound of what the image can take, so that nothing is measured beforehand.
class CMarkupItem
{
public:
    bool m_bLightbox = false;
    bool m_bStrip = false;
    bool m_bCaptions = false;
    // The lightbox's link attribute, the same for every image.
    std::u16string_view m_rel;
    // Written into the first image only.
    std::u16string_view m_stripOptions;

    // No image takes more: a double quote of the title becomes six units, an LF of the
    // description four.
    std::size_t Bound(const CMarkupEntry& e, bool first) const
    {
        return m_fixed + e.link.size() + e.target.size() + 2 * e.address.Length() +
               (e.titleQuoted ? 19 : 4) * e.title.size() + 4 * e.description.size() +
               (first ? kOptionsLabel + 6 * m_stripOptions.size() : 0);
    }

    // The fixed pieces of an image that shows every piece, with a title and a description of
    // one unit each, which Bound counts again: measured once per text by writing them.
    void Prepare()
    {
        CMarkupEntry e;
        e.title = u"x";
        e.description = u"x";
        std::u16string scratch(kLiteralsBound + m_rel.size(), u'\0');
        m_fixed = std::size_t(Put(scratch.data(), e, false) - scratch.data());
    }

    // Writes from at on and returns where the markup ends. The cursor is this function's own,
    // so that its position stays in a register rather than being reloaded after every copy.
    char16_t* Put(char16_t* at, const CMarkupEntry& e, bool first) const
    {
        CTextCursor out(at);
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
            out.Put(m_rel);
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
        if (e.title.empty())
            out.Put(u"\">");
        else
        {
            PutTitle(out, e);
            out.Put(u"\" title=\"");
            PutTitle(out, e);
            out.Put(u"\">");
        }
        if (!m_bCaptions)
        {
            out.Put(u"</a>");
            return out.Position();
        }
        out.Put(u"<div class=\"caption\">");
        if (!e.title.empty())
        {
            out.Put(u"<div class=\"title\">");
            out.Put(e.title);
            out.Put(u"</div>");
        }
        // The caption drops CRs and nothing else, so a description of CRs alone shows none.
        char16_t* const before = out.Position();
        out.Put(u"<div class=\"description\">");
        char16_t* const text = out.Position();
        PutCaptionDescription(out, e.description);
        if (out.Position() == text)
            out = CTextCursor(before);
        else
            out.Put(u"</div>");
        out.Put(u"</div></a>");
        return out.Position();
    }

private:
    __attribute__((always_inline)) static void Put(CTextCursor& out,
                                                   const CImageAddressWriter::CAddress& address)
    {
        out.Put(address.folder);
        out.Put(address.name);
    }
    __attribute__((always_inline)) static void PutTitle(CTextCursor& out, const CMarkupEntry& e)
    {
        if (e.titleQuoted)
            PutAttributeText(out, e.title);
        else
            out.Put(e.title);
    }

    // More than the literal pieces of one image together, and than the first image's label of
    // the strip options.
    static constexpr std::size_t kLiteralsBound = 512;
    static constexpr std::size_t kOptionsLabel = 32;
    std::size_t m_fixed = 0;
};

__attribute__((always_inline)) inline bool HoldsUnit(std::u16string_view text, char16_t unit)
{
    for (std::size_t i = 0; i < text.size(); i += 16)
        if (EitherUnitBits(text, i, unit, unit) != 0)
            return true;
    return false;
}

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
    // Read once for the whole text: checking the definition's file for changes costs more than
    // an image's whole link, and within one call every link must carry the same value anyway.
    const CString rel =
        item.m_bLightbox ? ReadLightboxValue(m_strLightbox, u"attribute", u"rel", 256) : CString();
    item.m_rel = rel.View();
    item.Prepare();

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

    CString html;
    std::u16string& out = html.Str();
    // Room for what most galleries need, so that the text is seldom moved while it grows: the
    // markup of an image is its fixed part and about twice its entry.
    {
        std::size_t room =
            opening.size() + closing.View().size() + m_strLightboxOptions.View().size();
        for (int i = 0; i < shown; ++i)
            room += item.Bound({}, false) + 2 * std::size_t(m_arrImages[i].GetLength());
        out.reserve(room);
    }
    out.append(opening);
    CImageEntryFields::CFileMarks marks;
    for (int i = 0; i < shown; ++i)
    {
        const CImageEntryFields fields(m_arrImages[i], marks);
        CMarkupEntry e;
        e.title = fields.Title();
        e.description = fields.Description();
        e.address = addresses.Address(fields.Filename(), marks.fileSeparator, marks.fileColonSlash);
        e.titleQuoted = HoldsUnit(e.title, u'"');
        if (!item.m_bLightbox)
        {
            e.link = fields.URL();
            e.target = fields.Target();
            if (HoldsUnit(e.link, u':') && HoldsFileLink(e.link))
                e.link = texts.emplace_back(GetLinkAddress(CString(e.link))).View();
        }
        // Lengthened by the bound, written, and cut back to what was written.
        const std::size_t bound = item.Bound(e, i == 0);
        AppendWritten(out, bound,
                      [&](char16_t* at)
                      {
                          char16_t* const end = item.Put(at, e, i == 0);
                          assert(end <= at + bound);
                          return end;
                      });
    }
    out.append(closing.View());
    return html;
}
