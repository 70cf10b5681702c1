#pragma once

#include <string>
#include <string_view>

// Text written into markup, between tags or as a double-quoted attribute's value, with the four
// units that could end it or begin markup written as references. The module's image addresses
// and the host's page titles and file names are escaped alike; it lives in a header because the
// host uses it without linking the module's libraries.
inline void AppendHtmlText(std::u16string& out, std::u16string_view text)
{
    for (const char16_t c : text)
    {
        switch (c)
        {
        case u'&':
            out += u"&amp;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
}
