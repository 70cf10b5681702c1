#include "output/PageText.h"

#include "output/TextScan.h"

using namespace std::literals;

void AppendCaptionDescription(std::u16string& out, std::u16string_view description)
{
    std::size_t start = 0;
    for (std::size_t at = FindEitherUnit(description, u'\r', u'\n'); at != description.npos;
         at = FindEitherUnit(description, u'\r', u'\n', start))
    {
        out.append(description.substr(start, at - start));
        if (description[at] == u'\n')
            out.append(u"<br>"sv);
        start = at + 1;
    }
    out.append(description.substr(start));
}

void AppendScriptStringContent(std::u16string& out, std::u16string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const char16_t* escape = nullptr;
        switch (c)
        {
        case u'\\':
            escape = u"\\\\";
            break;
        case u'"':
            escape = u"\\\"";
            break;
        case u'\n':
            escape = u"\\n";
            break;
        case u'\r':
            escape = u"\\r";
            break;
        case u'\u2028':
            escape = u"\\u2028";
            break;
        case u'\u2029':
            escape = u"\\u2029";
            break;
        case u'/':
            if (i > 0 && text[i - 1] == u'<')
                escape = u"\\/";
            break;
        default:
            break;
        }
        if (!escape)
            continue;
        out.append(text.substr(plain, i - plain));
        out.append(escape);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}
