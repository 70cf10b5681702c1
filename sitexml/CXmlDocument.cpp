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

TagKind Classify(const std::u16string& tag, std::u16string& content)
{
    content.clear();
    if (tag.empty())
        return TagKind::Skipped;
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

void SetNameAndAttributes(CXmlElement& element, const std::u16string& content)
{
    const std::size_t space = content.find(u' ');
    if (space == std::u16string::npos)
    {
        element.m_strName = CString(content);
        return;
    }
    element.m_strName = CString(std::u16string_view(content).substr(0, space));
    element.m_strAttributes = CString(std::u16string_view(content).substr(space + 1));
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
    std::u16string tag;
    std::u16string chars;
    std::u16string content;
    tag.reserve(4096);
    chars.reserve(4096);
    bool inTag = false;
    for (const char16_t ch : m_strXml.View())
    {
        if (ch == u'<')
        {
            tag += ch;
            chars.clear();
            inTag = true;
        }
        else if (ch == u'>')
        {
            tag += ch;
            const TagKind kind = Classify(tag, content);
            tag.clear();
            inTag = false;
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
        else if (inTag)
            tag += ch;
        else
            chars += ch;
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
