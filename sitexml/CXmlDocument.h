#pragma once

#include "sitexml/CXmlElement.h"

// The site's folders and pages as the host describes them: a forgiving scan of start, end and
// empty-element tags with double-quoted attributes. It never fails; any text yields some tree.
class CXmlDocument
{
public:
    CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;
    virtual ~CXmlDocument();

    // Replaces the tree with the one read from text (null counts as empty).
    void Parse(LPCWSTR text);
    void Reset();
    // The first descendant of start (of the root when start is null), in document order, whose
    // "name" attribute equals name ignoring letter case; start itself is not tested.
    CXmlElement* FindElementByName(LPCWSTR name, CXmlElement* start = nullptr);

    CXmlElement& GetRoot() { return m_root; }

    // The elements' attribute texts point into this text: it changes only through Parse and Reset.
    CString m_strXml;
    CXmlElement m_root;
    CXmlElement* m_pCurrent;

    // What the scan notes of one tag; named here only so that the scanning helpers can take it.
    struct TagMarks;

private:
    void ParseText(LPCWSTR text);
    // content is a view into m_strXml within one tag when inPlace, else a passing text; marks,
    // when given, are all those of that tag.
    static void SetNameAndAttributes(CXmlElement& element, std::u16string_view content,
                                     bool inPlace, const TagMarks* marks);
    // Reads text, within the tag whose marks are given, when it holds nothing but a few plain
    // key="value" pairs; false, with nothing changed, otherwise.
    static bool TakePlainPairs(CXmlElement& element, std::u16string_view text,
                               const CXmlElement::Marks& marks);
};
