#include "sitexml/CXmlDocument.h"

namespace
{
enum class TagKind
{
    Skipped,
    Start,
    End,
    Empty
};

// The general walk over a tag buffer, for buffers that hold a "<" after their first character.
TagKind ClassifySlow(std::u16string_view tag, std::u16string& content)
{
    content.clear();
    TagKind kind = TagKind::Start;
    char16_t prev = 0;
    for (const char16_t ch : tag)
    {
        if (prev == u'<')
        {
            if (ch == u'!' || ch == u'?')
                return TagKind::Skipped;
            if (ch == u'/')
            {
                kind = TagKind::End;
                prev = ch;
                continue;
            }
        }
        else if (prev == u'/' && ch == u'>')
        {
            if (!content.empty())
                content.pop_back();
            kind = TagKind::Empty;
        }
        if (ch != u'<' && ch != u'>')
            content += ch;
        prev = ch;
    }
    return kind;
}

// Classifies a tag buffer: everything from the "<" that opened it up to and including its ">",
// or a lone ">" met outside any tag. The content is a view into the buffer where it can be, and
// into the scratch text otherwise.
TagKind Classify(std::u16string_view tag, std::u16string& scratch, std::u16string_view& content)
{
    if (tag.empty())
        return TagKind::Skipped;
    if (tag.find(u'<', 1) != tag.npos)
    {
        const TagKind kind = ClassifySlow(tag, scratch);
        content = scratch;
        return kind;
    }
    // From here the buffer is "<", the content characters and ">", or only ">".
    std::size_t begin = tag.front() == u'<' ? 1 : 0;
    std::size_t end = tag.size() - 1;
    TagKind kind = TagKind::Start;
    if (begin == 1 && tag.size() > 2)
    {
        if (tag[1] == u'!' || tag[1] == u'?')
            return TagKind::Skipped;
        if (tag[1] == u'/')
        {
            kind = TagKind::End;
            begin = 2;
        }
    }
    if (tag.size() >= 3 && tag[tag.size() - 2] == u'/')
    {
        kind = TagKind::Empty;
        if (end > begin)
            --end;
    }
    content = tag.substr(begin, end - begin);
    return kind;
}

void SetNameAndAttributes(CXmlElement& element, std::u16string_view content)
{
    const std::size_t space = content.find(u' ');
    if (space == std::u16string_view::npos)
    {
        element.m_strName = CString(content);
        return;
    }
    element.m_strName = CString(content.substr(0, space));
    element.m_strAttributes = CString(content.substr(space + 1));
    element.m_strAttributes.Trim();
    element.ParseAttributes(element.m_strAttributes);
}
} // namespace

CXmlDocument::CXmlDocument() : m_pCurrent(&m_root) {}

CXmlDocument::~CXmlDocument() = default;

void CXmlDocument::Reset()
{
    m_root.DeleteChildren();
    m_root.m_strName.Empty();
    m_root.m_strAttributes.Empty();
    // The previous text's root attributes must not outlive it.
    m_root.m_attributes.clear();
    m_root.m_pParent = nullptr;
    m_root.m_posNextChild = CXmlElement::kNoPosition;
    m_pCurrent = &m_root;
}

void CXmlDocument::Parse(LPCWSTR text)
{
    Reset();
    m_strXml = text;
    if (m_strXml.IsEmpty())
        return;
    // Character data is never kept, and a tag buffer is always one stretch of the text: from the
    // first "<" after the previous ">" up to the next ">" (or a lone ">" outside any tag). So the
    // scan keeps positions instead of copying characters into buffers.
    const std::u16string_view xml = m_strXml.View();
    std::u16string scratch;
    std::u16string_view content;
    const std::size_t n = xml.size();
    std::size_t i = 0;
    while (i < n)
    {
        std::size_t tagBegin = i;
        while (i < n && xml[i] != u'<' && xml[i] != u'>')
            ++i;
        if (i == n)
            break;
        if (xml[i] == u'<')
        {
            tagBegin = i;
            while (i < n && xml[i] != u'>')
                ++i;
            if (i == n)
                break; // a tag left open at the end of the text is never classified
        }
        else
            tagBegin = i;
        const std::u16string_view tag = xml.substr(tagBegin, i + 1 - tagBegin);
        ++i;
        const TagKind kind = Classify(tag, scratch, content);
        if (kind == TagKind::Skipped)
            continue;
        if (kind == TagKind::Start || kind == TagKind::Empty)
        {
            if (m_root.m_strName.IsEmpty())
                SetNameAndAttributes(m_root, content);
            else
            {
                auto* element = new CXmlElement;
                element->m_pParent = m_pCurrent;
                SetNameAndAttributes(*element, content);
                m_pCurrent->m_children.push_back(element);
                m_pCurrent = element;
            }
        }
        if ((kind == TagKind::End || kind == TagKind::Empty) && m_pCurrent->m_pParent)
            m_pCurrent = m_pCurrent->m_pParent;
    }
}

CXmlElement* CXmlDocument::FindElementByName(LPCWSTR name, CXmlElement* start)
{
    const std::u16string_view wanted(name ? name : u"");
    // Depth-first, in document order, with each element's own child cursor and an explicit path
    // instead of recursion, so that any depth of nesting is safe.
    std::vector<CXmlElement*> path;
    CXmlElement* parent = start ? start : &m_root;
    CXmlElement* child = parent->GetFirstChild();
    for (;;)
    {
        if (!child)
        {
            if (path.empty())
                return nullptr;
            parent = path.back();
            path.pop_back();
            child = parent->GetNextChild();
            continue;
        }
        if (platform::EqualsNoCase(child->GetAttribute(u"name").View(), wanted))
            return child;
        path.push_back(parent);
        parent = child;
        child = parent->GetFirstChild();
    }
}
