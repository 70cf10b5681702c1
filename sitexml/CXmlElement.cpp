#include "sitexml/CXmlElement.h"

CXmlElement::~CXmlElement()
{
    DeleteChildren();
}

void CXmlElement::DeleteChildren()
{
    // The whole subtree is gathered level by level into one list and deleted from there, so that
    // deleting a deep tree never recurses.
    std::vector<CXmlElement*> all;
    all.swap(m_children);
    m_posNextChild = kNoPosition;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        CXmlElement* e = all[i];
        all.insert(all.end(), e->m_children.begin(), e->m_children.end());
        std::vector<CXmlElement*>().swap(e->m_children);
    }
    for (CXmlElement* e : all)
        delete e;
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
        std::u16string_view value;
        const std::size_t open = s.find(u'"', eq + 1);
        if (open == s.npos)
            cursor = s.size();
        else
        {
            const std::size_t close = s.find(u'"', open + 1);
            if (close == s.npos)
            {
                value = s.substr(open + 1);
                cursor = s.size();
            }
            else
            {
                value = s.substr(open + 1, close - open - 1);
                cursor = close;
            }
        }
        while (!value.empty() && value.front() == u'"')
            value.remove_prefix(1);
        while (!value.empty() && value.back() == u'"')
            value.remove_suffix(1);
        m_attributes.insert_or_assign(std::move(key.Str()), CString(value));
        if (cursor >= s.size())
            return;
        ++cursor;
    }
}
