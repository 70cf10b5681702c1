/*
 * Appends converted or escaped text to a UTF-16 string. The caption and double-quoted forms run
 * one Put function twice, first to measure and then to fill, so the string grows once; the
 * single-quoted form appends unit by unit.
 */
#include "output/PageText.h"

void AppendCaptionDescription(std::u16string& out, std::u16string_view description)
{
    CTextLength length;
    PutCaptionDescription(length, description);
    // The cursor checks no bounds, so both passes must produce the same length, and out must not
    // be resized while the cursor is in use.
    CTextCursor cursor(Extend(out, length.Length()));
    PutCaptionDescription(cursor, description);
}

void AppendScriptStringContent(std::u16string& out, std::u16string_view text)
{
    CTextLength length;
    PutScriptString(length, text);
    CTextCursor cursor(Extend(out, length.Length()));
    PutScriptString(cursor, text);
}

void AppendSingleQuotedScriptString(std::u16string& out, std::u16string_view text)
{
    for (const char16_t c : text)
        switch (c)
        {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\'':
            out += u"\\'";
            break;
        case u'<':
            out += u"\\x3C";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\u2028':
            out += u"\\u2028";
            break;
        case u'\u2029':
            out += u"\\u2029";
            break;
        default:
            out += c;
        }
}
