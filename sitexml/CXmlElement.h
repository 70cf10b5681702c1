#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/CObject.h"
#include "platform/CString.h"

class CXmlDocument;

// One element of the site structure: its tag name, its attributes and its children, which it owns.
class CXmlElement final : public CObject
{
public:
    CXmlElement();
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;
    // Deletes the whole subtree without recursion, so that any nesting depth is safe.
    ~CXmlElement() override;

    // Site structures hold tens of thousands of elements, made and deleted together: they come
    // from a pool of equal blocks instead of one system allocation each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // The value stored under key (case-sensitive), or an empty text.
    CString GetAttribute(LPCWSTR key) const;
    // The same value without a copy; valid until the element's attributes change.
    std::u16string_view GetAttributeView(std::u16string_view key) const;
    // Starts the child iteration: the first child, or null when there is none.
    CXmlElement* GetFirstChild();
    // The child under the iteration cursor, or null at the end.
    CXmlElement* GetNextChild();
    // Adds the key="value" pairs found in text; a later value of a key replaces an earlier one.
    void ParseAttributes(const CString& text);

    // The raw text after the tag name, trimmed; the source of the attributes.
    CString GetAttributeText() const { return CString(m_attributeText); }
    // Sets the raw attribute text and reads the attributes from it, replacing the old ones.
    void SetAttributeText(std::u16string_view text);
    // The attributes in the order their keys first appeared.
    int GetAttributeCount() const { return int(m_nAttributes); }
    CString GetAttributeKey(int index) const;
    CString GetAttributeValue(int index) const;
    void RemoveAllAttributes();

    // Detaches and deletes every child; the element's own fields stay.
    void DeleteChildren();

private:
    // What only unusual elements need, so that the common element stays small. It comes first,
    // so that deleting an element reads only the cache line that also holds its name and its
    // children.
    struct Extra;
    std::unique_ptr<Extra> m_pExtra;

public:
    CString m_strName;
    std::vector<CXmlElement*> m_children;
    CXmlElement* m_pParent = nullptr;
    // Index of the next child of the iteration; none when it equals kNoPosition.
    std::size_t m_posNextChild = kNoPosition;

    static constexpr std::size_t kNoPosition = std::size_t(-1);

private:
    friend class CXmlDocument;

    // An attribute as views into the attribute text or into the element's own copies of texts
    // handed over from outside; neither moves while the element has them.
    struct Attribute
    {
        std::u16string_view key;
        std::u16string_view value;
    };
    // An attribute that lies within the attribute text, as offsets into it: a quarter of the
    // room of two views, which matters for tens of thousands of elements.
    struct Compact
    {
        std::uint16_t keyOffset;
        std::uint16_t keyLength;
        std::uint16_t valueOffset;
        std::uint16_t valueLength;
    };
    // Where the "=" and double quotes of a tag are in the document's text, found while it was
    // scanned, in increasing order: all of those of its attribute text, and perhaps some before
    // and after it.
    struct Marks
    {
        const char16_t* const* equals;
        std::uint32_t equalsCount;
        const char16_t* const* quotes;
        std::uint32_t quotesCount;
    };
    struct MarkFinder;
    static constexpr std::uint32_t kInline = 2;
    // The longest attribute text whose attributes can be kept in the compact form.
    static constexpr std::size_t kCompactText = 0xFFFF;
    // Whether the keys and values that lie within an attribute text can be kept in the compact
    // form: their offsets in it must fit.
    static bool CompactFits(std::u16string_view text) { return text.size() <= kCompactText; }
    // Beyond this many attributes, a key's earlier value is found through an index.
    static constexpr std::uint32_t kIndexFrom = 16;
    static constexpr std::uint32_t kNone = std::uint32_t(-1);

    // The document's parse sets the attribute text as a view into its own copy of the whole text,
    // which outlives the element: no copy per element. marks, when given, covers the whole text.
    void SetAttributeTextInPlace(std::u16string_view text, const Marks* marks);
    // Memory for up to count elements, at least one; each block goes back through FreeMany or
    // through the delete of the element made in it.
    static std::size_t AllocateMany(void** blocks, std::size_t count);
    // Gives back the memory of elements whose destructors have run.
    static void FreeMany(CXmlElement* const* elements, std::size_t count) noexcept;
    template <class Finder>
    void AddAttributes(std::u16string_view text, Finder& finder);
    void AddAttribute(std::u16string_view key, std::u16string_view value);
    static std::u16string_view Keep(Extra& extra, std::u16string_view text);
    Extra& GetExtra();
    // Whether the first attributes are in m_inline rather than all of them in the extra part.
    bool HasCompact() const;
    bool Fits(std::u16string_view part) const;
    void Spill();
    Attribute At(std::uint32_t index) const;
    void Set(std::uint32_t index, const Attribute& a);
    std::uint32_t Find(std::u16string_view key) const;

    std::u16string_view m_attributeText;
    std::uint32_t m_nAttributes = 0;
    Compact m_inline[kInline];
};
