#pragma once

#include <map>
#include <vector>

#include "platform/CObject.h"
#include "platform/CString.h"

// One element of the site structure: its tag name, its attributes and its children, which it owns.
class CXmlElement : public CObject
{
public:
    CXmlElement() = default;
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;
    // Deletes the whole subtree without recursion, so that any nesting depth is safe.
    ~CXmlElement() override;

    // The value stored under key (case-sensitive), or an empty text.
    CString GetAttribute(LPCWSTR key) const;
    // Starts the child iteration: the first child, or null when there is none.
    CXmlElement* GetFirstChild();
    // The child under the iteration cursor, or null at the end.
    CXmlElement* GetNextChild();
    // Adds the key="value" pairs found in text; a later value of a key replaces an earlier one.
    void ParseAttributes(const CString& text);

    // Detaches and deletes every child; the element's own fields stay.
    void DeleteChildren();

    CString m_strName;
    CString m_strAttributes;
    std::vector<CXmlElement*> m_children;
    std::map<std::u16string, CString> m_attributes;
    CXmlElement* m_pParent = nullptr;
    // Index of the next child of the iteration; none when it equals kNoPosition.
    std::size_t m_posNextChild = kNoPosition;

    static constexpr std::size_t kNoPosition = std::size_t(-1);
};
