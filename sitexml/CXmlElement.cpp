#include "sitexml/CXmlElement.h"

CXmlElement::~CXmlElement()
{
    DeleteChildren();
}

void CXmlElement::DeleteChildren()
{
    // Children are taken over one level at a time, so deleting a deep tree never recurses.
    std::vector<CXmlElement*> pending;
    pending.swap(m_children);
    m_posNextChild = kNoPosition;
    while (!pending.empty())
    {
        CXmlElement* e = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), e->m_children.begin(), e->m_children.end());
        e->m_children.clear();
        delete e;
    }
}

CString CXmlElement::GetAttribute(LPCWSTR key) const
{
    const auto it = m_attributes.find(key ? key : u"");
    return it == m_attributes.end() ? CString() : it->second;
}

CXmlElement* CXmlElement::GetFirstChild()
{
    if (m_children.empty())
    {
        m_posNextChild = kNoPosition;
        return nullptr;
    }
    m_posNextChild = m_children.size() > 1 ? 1 : kNoPosition;
    return m_children.front();
}

CXmlElement* CXmlElement::GetNextChild()
{
    if (m_posNextChild == kNoPosition || m_posNextChild >= m_children.size())
    {
        m_posNextChild = kNoPosition;
        return nullptr;
    }
    CXmlElement* child = m_children[m_posNextChild++];
    if (m_posNextChild >= m_children.size())
        m_posNextChild = kNoPosition;
    return child;
}

void CXmlElement::ParseAttributes(const CString& text)
{
    const std::u16string_view s = text.View();
    std::size_t cursor = 0;
    while (cursor < s.size())
    {
        const std::size_t eq = s.find(u'=', cursor);
        if (eq == s.npos)
            return;
        CString key(s.substr(cursor, eq - cursor));
        key.Trim();
        CString value;
        const std::size_t open = s.find(u'"', eq + 1);
        if (open == s.npos)
            cursor = s.size();
        else
        {
            const std::size_t close = s.find(u'"', open + 1);
            if (close == s.npos)
            {
                value = CString(s.substr(open + 1));
                cursor = s.size();
            }
            else
            {
                value = CString(s.substr(open + 1, close - open - 1));
                cursor = close;
            }
        }
        value.TrimLeft(u'"');
        value.TrimRight(u'"');
        m_attributes[key.Str()] = std::move(value);
        if (cursor >= s.size())
            return;
        ++cursor;
    }
}
