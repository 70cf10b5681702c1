#include "output/PageText.h"

void AppendCaptionDescription(std::u16string& out, std::u16string_view description)
{
    CTextLength length;
    PutCaptionDescription(length, description);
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
