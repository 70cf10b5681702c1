// The site structure scanner on arbitrary text: the bytes are taken as UTF-16LE code units, parsed,
// searched and walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sitexml/CXmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    // The host hands over a NUL-terminated text: it ends at the first NUL.
    CXmlDocument doc;
    doc.Parse(text.c_str());
    doc.FindElementByName(u"home");
    doc.FindElementByName(u"");
    // Every element reached by the child iteration has its parent set right.
    std::size_t count = 0;
    for (CXmlElement* e = doc.m_root.GetFirstChild(); e; e = doc.m_root.GetNextChild())
    {
        if (e->m_pParent != &doc.m_root)
            __builtin_trap();
        e->GetAttribute(u"name");
        ++count;
    }
    if (count != doc.m_root.m_children.size())
        __builtin_trap();
    doc.Parse(text.c_str());
    return 0;
}
