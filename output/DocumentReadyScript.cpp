#include <algorithm>

#include "core/CSitewrightExtension.h"
#include "core/Lightbox.h"
#include "output/CImageAddressWriter.h"
#include "output/CImageEntryFields.h"
#include "output/PageText.h"

using namespace std::literals;

namespace
{
const char16_t* LastRowWord(int lastRow)
{
    switch (lastRow)
    {
    case 0:
        return u"justify";
    case 1:
        return u"nojustify";
    case 2:
        return u"center";
    case 3:
        return u"right";
    case 4:
        return u"hide";
    default:
        return u"";
    }
}

// What one image of the load-more list holds, read from its entry once: views into the entry and
// into the address writer.
struct CListEntry
{
    CImageAddressWriter::CAddress address;
    // The address's folders as the script writes them: most images share them.
    std::u16string_view folder;
    std::u16string_view url;
    std::u16string_view title;
    std::u16string_view description;
    bool last = false;
};

// The object of one image in the load-more list, put into a CTextBound or a CTextCursor.
class CListItem
{
public:
    bool m_bCaptions = false;

    template <class Sink> void Put(Sink& out, const CListEntry& e) const
    {
        out.Put(u"      { \"src\" : \"");
        out.Put(e.folder);
        PutScriptString(out, e.address.name,
                        e.address.folder.empty() ? 0 : e.address.folder.back());
        out.Put(u"\", \"href\" : \"");
        PutScriptString(out, e.url);
        // The title is the image's text alternative, whether captions show it or not.
        out.Put(u"\", \"title\" : \"");
        PutScriptString(out, e.title);
        if (m_bCaptions)
        {
            out.Put(u"\", \"description\" : \"");
            PutScriptCaption(out, e.description);
        }
        if (e.last)
            out.Put(u"\"}");
        else
            out.Put(u"\"},\r\n");
    }
};
} // namespace

CString CSitewrightExtension::GetDocumentReadyScript()
{
    const int count = m_arrImages.GetSize();
    const bool paging = m_nImagesPerPage != 0 && count > m_nImagesPerPage;

    CString script;
    script.Preallocate(1024 + m_strLightboxOptions.GetLength());
    if (paging)
        script += u"   var current_$ID$ = 0;\r\n";
    AppendPluginStart(script);
    if (m_strLightbox != u"(none)")
        AppendLightboxStart(script);
    // A stored record may hold a negative page size: the markup then shows no image and the
    // list holds them all.
    if (paging)
        AppendLoadMore(script, std::max(m_nImagesPerPage, 0));
    return script;
}

void CSitewrightExtension::AppendPluginStart(CString& script) const
{
    script.AppendFormat(u"   var justifiedOptions_$ID$ =\r\n   {\r\n      rowHeight: %d,\r\n",
                        m_nRowHeight);
    script += u"      maxRowHeight: ";
    // No text at all would leave the options object without a value; false is the plugin's
    // "no limit".
    if (m_strMaxRowHeight.IsEmpty() || m_strMaxRowHeight == u"false")
        script += m_strMaxRowHeight.IsEmpty() ? CString(u"false") : m_strMaxRowHeight;
    else
    {
        script += u'\'';
        AppendSingleQuotedScriptString(script.Str(), m_strMaxRowHeight.View());
        script += u'\'';
    }
    script += u",\r\n      lastRow: '";
    script += LastRowWord(m_nLastRow);
    script.AppendFormat(u"',\r\n      margins: %d,\r\n      border: %d,\r\n", m_nMargins,
                        m_nBorder);
    script += u"      captions: false,\r\n      randomize: ";
    script += m_bRandomize != 0 ? u"true" : u"false";
    script += u"\r\n   };\r\n   $('#$ID$').rowquilt(justifiedOptions_$ID$);\r\n";
}

// Fills an empty option text with the definition's defaults; the filled text stays in the object.
void CSitewrightExtension::AppendLightboxStart(CString& script)
{
    if (m_strLightbox != u"stripjs")
    {
        if (platform::EqualsNoCase(m_strLightbox.View(), u"prettyphoto"))
            script += u"   $(\"a[data-rel='prettyPhoto_$ID$[$ID$]']\")"
                      u".attr('rel', 'prettyPhoto_$ID$[$ID$]');\r\n";
        else
            script += u"   $(\"a[data-rel='$ID$']\").attr('rel', '$ID$');\r\n";
        script += u"   ";
    }
    script += ReadLightboxValue(m_strLightbox, u"init", u"script", 512);
    if (m_strLightboxOptions.IsEmpty())
        m_strLightboxOptions = ReadLightboxValue(m_strLightbox, u"init", u"settings", 512);
    script.Replace(u"$SETTINGS$", m_strLightboxOptions);
    script += u"\r\n";
}

// The button's click handler, after the list: it turns the next page of list items into links
// and hands them to the plugin. The links carry the title where the markup's links carry it, with
// its quotes written "&quot;" so that no title can end an attribute early; the caption block takes
// the title as it is, markup and all. Only the button takes the click: its container spans the
// gallery's width.
CString CSitewrightExtension::LoadMoreHandler() const
{
    CString handler;
    handler.Append(u"   ];\r\n"
                   u"   $('#$ID$-loadmore').show().find('button').bind('click', function()\r\n"
                   u"   {\r\n"
                   u"      var newimgs = '';\r\n"
                   u"      var start = current_$ID$;\r\n"sv);
    handler.AppendFormat(u"      var end = Math.min(current_$ID$+%d, arrRowquilt_$ID$.length);\r\n",
                         m_nImagesPerPage);
    handler.Append(u"      for (var i = start; i < end; i++)\r\n"
                   u"      {\r\n"
                   u"         var title = arrRowquilt_$ID$[i].title.replace(/\"/g, '&quot;');\r\n"
                   u"         newimgs += '<a href=\""sv);
    if (m_strLightbox != u"(none)")
    {
        if (m_strLightbox == u"stripjs")
            handler.Append(u"' + arrRowquilt_$ID$[i].src + '\" data-strip-group=\"$ID$\" "
                           u"data-strip-caption=\"' + title + '\" class=\""sv);
        else
            handler.Append(u"' + arrRowquilt_$ID$[i].src + '\" data-rel=\""sv);
        // Inside the handler's single-quoted string of markup.
        AppendSingleQuotedScriptString(
            handler.Str(), ReadLightboxValue(m_strLightbox, u"attribute", u"rel", 256).View());
        handler.Append(u"\">"sv);
    }
    else
        handler.Append(u"' + arrRowquilt_$ID$[i].href + '\">"sv);
    handler.Append(u"<img src=\"' + arrRowquilt_$ID$[i].src + '\" alt=\"' + title + '\"' + "
                   u"(title ? ' title=\"' + title + '\"' : '') + '/>"sv);
    if (m_nCaptionDisplay != 0)
        handler.Append(
            u"<div class=\"caption\"><div class=\"title\">' + arrRowquilt_$ID$[i].title + "
            u"'</div><div class=\"description\">' + arrRowquilt_$ID$[i].description + "
            u"'</div></div>"sv);
    handler.Append(u"</a>';\r\n"
                   u"         current_$ID$++;\r\n"
                   u"      }\r\n"
                   u"      if (current_$ID$ >= arrRowquilt_$ID$.length)\r\n"
                   u"      {\r\n"
                   u"         $('#$ID$-loadmore').hide();\r\n"
                   u"      }\r\n"
                   u"      $('#$ID$').append(newimgs).rowquilt('norewind');\r\n"
                   u"   });\r\n"sv);
    return handler;
}

// The images from firstListed on, as the script's list, then the handler. Each listed image is
// read once and written at once into a scratch text with room for its longest form, from where
// it is appended: every text of it is looked at once, escaped as it is copied.
void CSitewrightExtension::AppendLoadMore(CString& script, int firstListed)
{
    const int count = m_arrImages.GetSize();
    CImageAddressWriter addresses(GetSharedFolder(),
                                  [this](LPCWSTR name) { return GetPublishSubFolder(name); });
    CListItem item;
    item.m_bCaptions = m_nCaptionDisplay != 0;
    const std::u16string_view opening = u"   var arrRowquilt_$ID$ = [\r\n"sv;
    const CString closing = LoadMoreHandler();
    std::u16string& out = script.Str();
    // Room for what most lists need: an image's object is its fixed part and its entry, and
    // only escaped units make it longer.
    {
        CTextLength fixed;
        item.Put(fixed, CListEntry{});
        std::size_t room = out.size() + opening.size() + closing.View().size();
        for (int i = firstListed; i < count; ++i)
            room += fixed.Length() + std::size_t(m_arrImages[i].GetLength());
        out.reserve(room);
    }
    out.append(opening);
    std::u16string scratch;
    std::u16string_view folder;
    std::u16string folderText;
    CImageEntryFields::CFileMarks marks;
    for (int i = firstListed; i < count; ++i)
    {
        const CImageEntryFields fields(m_arrImages[i], marks);
        CListEntry e;
        e.address = addresses.Address(fields.Filename(), marks.fileSeparator, marks.fileColonSlash);
        if (e.address.folder.data() != folder.data() || e.address.folder.size() != folder.size())
        {
            folder = e.address.folder;
            folderText.clear();
            AppendScriptStringContent(folderText, folder);
        }
        e.folder = folderText;
        e.url = fields.URL();
        e.title = fields.Title();
        e.description = fields.Description();
        e.last = i + 1 == count;
        CTextBound bound;
        item.Put(bound, e);
        if (scratch.size() < bound.Length())
            scratch.resize(std::max(bound.Length(), 2 * scratch.size()));
        CTextCursor cursor(scratch.data());
        item.Put(cursor, e);
        out.append(scratch.data(), std::size_t(cursor.Position() - scratch.data()));
    }
    out.append(closing.View());
}
