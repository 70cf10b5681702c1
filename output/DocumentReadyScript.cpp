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
} // namespace

CString CSitewrightExtension::GetDocumentReadyScript()
{
    const int count = m_arrImages.GetSize();
    const bool paging = m_nImagesPerPage != 0 && count > m_nImagesPerPage;
    // A stored record may hold a negative page size: the markup then shows no image and the
    // list holds them all.
    const int firstListed = paging ? std::max(m_nImagesPerPage, 0) : count;
    const bool lightbox = m_strLightbox != u"(none)";

    std::size_t estimate = 1024 + std::size_t(m_strLightboxOptions.GetLength());
    for (int i = firstListed; i < count; ++i)
        estimate += 64 + 2 * std::size_t(m_arrImages[i].GetLength());
    const int reserve = int(std::min<std::size_t>(estimate, 1u << 30));
    CString script;
    script.Preallocate(reserve);

    if (paging)
        script += u"   var current_$ID$ = 0;\r\n";
    script.AppendFormat(u"   var justifiedOptions =\r\n   {\r\n      rowHeight: %d,\r\n",
                        m_nRowHeight);
    script += u"      maxRowHeight: ";
    // No text at all would leave the options object without a value; false is the plugin's
    // "no limit".
    if (m_strMaxRowHeight.IsEmpty() || m_strMaxRowHeight == u"false")
        script += m_strMaxRowHeight.IsEmpty() ? CString(u"false") : m_strMaxRowHeight;
    else
    {
        script += u'\'';
        script += m_strMaxRowHeight;
        script += u'\'';
    }
    script += u",\r\n      lastRow: '";
    script += LastRowWord(m_nLastRow);
    script.AppendFormat(u"',\r\n      margins: %d,\r\n      border: %d,\r\n", m_nMargins,
                        m_nBorder);
    script += u"      captions: false,\r\n      randomize: ";
    script += m_bRandomize != 0 ? u"true" : u"false";
    script += u"\r\n   };\r\n   $('#$ID$').rowquilt(justifiedOptions);\r\n";

    if (lightbox)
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
        if (script.Replace(u"$SETTINGS$", m_strLightboxOptions) > 0)
            script.Preallocate(reserve);
        script += u"\r\n";
    }

    if (!paging)
        return script;

    std::u16string& out = script.Str();
    out.append(u"   var arrRowquilt = [\r\n"sv);
    CImageAddressWriter addresses(GetSharedFolder(),
                                  [this](LPCWSTR name) { return GetPublishSubFolder(name); });
    std::u16string description;
    for (int i = firstListed; i < count; ++i)
    {
        const CImageEntryFields fields(m_arrImages[i]);
        out.append(u"      { \"src\" : \""sv);
        AppendScriptStringContent(out, addresses.Address(fields.Filename()));
        out.append(u"\", \"href\" : \""sv);
        AppendScriptStringContent(out, fields.URL());
        if (m_nCaptionDisplay != 0)
        {
            out.append(u"\", \"title\" : \""sv);
            AppendScriptStringContent(out, fields.Title());
            out.append(u"\", \"description\" : \""sv);
            description.clear();
            AppendCaptionDescription(description, fields.Description());
            AppendScriptStringContent(out, description);
        }
        out.append(u"\"}"sv);
        if (i + 1 < count)
            out.append(u",\r\n"sv);
    }
    out.append(u"   ];\r\n"
               u"   $('#$ID$-loadmore').show().bind('click', function()\r\n"
               u"   {\r\n"
               u"      var newimgs = '';\r\n"
               u"      var start = current_$ID$;\r\n"sv);
    script.AppendFormat(u"      var end = Math.min(current_$ID$+%d, arrRowquilt.length);\r\n",
                        m_nImagesPerPage);
    out.append(u"      for (var i = start; i < end; i++)\r\n"
               u"      {\r\n"
               u"         newimgs += '<a href=\""sv);
    if (lightbox)
    {
        if (m_strLightbox == u"stripjs")
            out.append(u"' + arrRowquilt[i].src + '\" data-strip-group=\"$ID$\" class=\""sv);
        else
            out.append(u"' + arrRowquilt[i].src + '\" data-rel=\""sv);
        out.append(ReadLightboxValue(m_strLightbox, u"attribute", u"rel", 256).View());
        out.append(u"\">"sv);
    }
    else
        out.append(u"' + arrRowquilt[i].href + '\">"sv);
    out.append(u"<img src=\"' + arrRowquilt[i].src + '\"/>"sv);
    if (m_nCaptionDisplay != 0)
        out.append(u"<div class=\"caption\"><div class=\"title\">' + arrRowquilt[i].title + "
                   u"'</div><div class=\"description\">' + arrRowquilt[i].description + "
                   u"'</div></div>"sv);
    out.append(u"</a>';\r\n"
               u"         current_$ID$++;\r\n"
               u"      }\r\n"
               u"      if (current_$ID$ >= arrRowquilt.length)\r\n"
               u"      {\r\n"
               u"         $('#$ID$-loadmore').hide();\r\n"
               u"      }\r\n"
               u"      $('#$ID$').append(newimgs).rowquilt('norewind');\r\n"
               u"   });\r\n"sv);
    return script;
}
