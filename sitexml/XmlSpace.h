#pragma once

#include <string_view>

#include "platform/CString.h"

// White space as the site structure's reader trims it, shared by the document's scan and the
// element's reading of attributes so that both trim alike.
namespace sitexml
{
inline bool IsSpace(char16_t ch)
{
    // Printable ASCII, by far the most common, is decided here.
    if (ch > u' ' && ch < 0x7F)
        return false;
    return ch == u' ' || platform::IsSpace(ch);
}

inline std::u16string_view Trimmed(std::u16string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}
} // namespace sitexml
