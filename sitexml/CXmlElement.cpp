#include "sitexml/CXmlElement.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/CException.h"

namespace
{
// Equal blocks for elements, carved from large slabs; freed blocks wait in a list for the next
// element. When the last element is gone the slabs go back to the system.
class ElementPool
{
public:
    // One pool for the process, never destroyed: elements may outlive any other static object.
    static ElementPool& Instance()
    {
        static ElementPool* pool = new ElementPool;
        return *pool;
    }

    void* Allocate(std::size_t size)
    {
        if (size > kBlock)
            return ::operator new(size);
        Lock lock(m_busy);
        ++m_live;
        if (m_free)
        {
            FreeBlock* b = m_free;
            m_free = b->next;
            return b;
        }
        if (m_used == kBlocksPerSlab || m_slabs.empty())
        {
            m_slabs.push_back(static_cast<std::byte*>(::operator new(kBlock* kBlocksPerSlab)));
            m_used = 0;
        }
        return m_slabs.back() + kBlock * m_used++;
    }

    void Free(void* p, std::size_t size) noexcept
    {
        if (size > kBlock)
        {
            ::operator delete(p);
            return;
        }
        Lock lock(m_busy);
        auto* b = static_cast<FreeBlock*>(p);
        b->next = m_free;
        m_free = b;
        if (--m_live == 0)
            Release();
    }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    // Elements are made on the user-interface thread; the lock only keeps the pool sound should
    // another thread ever make or delete one, and costs next to nothing uncontended.
    class Lock
    {
    public:
        explicit Lock(std::atomic_flag& flag) : m_flag(flag)
        {
            while (m_flag.test_and_set(std::memory_order_acquire))
                m_flag.wait(true, std::memory_order_relaxed);
        }
        ~Lock()
        {
            m_flag.clear(std::memory_order_release);
            m_flag.notify_one();
        }

    private:
        std::atomic_flag& m_flag;
    };
    static constexpr std::size_t kBlock = (sizeof(CXmlElement) + 15) / 16 * 16;
    static constexpr std::size_t kBlocksPerSlab = 512;

    void Release() noexcept
    {
        for (std::byte* slab : m_slabs)
            ::operator delete(slab);
        m_slabs.clear();
        m_free = nullptr;
        m_used = 0;
    }

    std::vector<std::byte*> m_slabs;
    FreeBlock* m_free = nullptr;
    std::size_t m_used = 0;
    std::size_t m_live = 0;
    std::atomic_flag m_busy;
};

bool IsSpace(char16_t ch)
{
    // Printable ASCII, by far the most common, is decided here.
    if (ch > u' ' && ch < 0x7F)
        return false;
    return ch == u' ' || platform::IsSpace(ch);
}

std::u16string_view Trimmed(std::u16string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ROWQUILT_ELEMENT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROWQUILT_ELEMENT_POOL 0
#endif
#endif
#ifndef ROWQUILT_ELEMENT_POOL
#define ROWQUILT_ELEMENT_POOL 1
#endif

// Under the address checker every element is a system allocation of its own, so that a use after
// deletion is caught.
void* CXmlElement::operator new(std::size_t size)
{
#if ROWQUILT_ELEMENT_POOL
    return ElementPool::Instance().Allocate(size);
#else
    return ::operator new(size);
#endif
}

void CXmlElement::operator delete(void* p, std::size_t size) noexcept
{
#if ROWQUILT_ELEMENT_POOL
    ElementPool::Instance().Free(p, size);
#else
    (void)size;
    ::operator delete(p);
#endif
}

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

std::u16string_view CXmlElement::Resolve(const Span& span) const
{
    const std::u16string_view text =
        span.more ? std::u16string_view(m_strMoreText) : m_strAttributes.View();
    return text.substr(std::min<std::size_t>(span.begin, text.size()), span.length);
}

CXmlElement::Attribute& CXmlElement::At(std::uint32_t index)
{
    return index < kInline ? m_inline[index] : m_overflow[index - kInline];
}

const CXmlElement::Attribute& CXmlElement::At(std::uint32_t index) const
{
    return index < kInline ? m_inline[index] : m_overflow[index - kInline];
}

const CXmlElement::Attribute* CXmlElement::Find(std::u16string_view key) const
{
    if (m_pIndex)
    {
        const auto it = m_pIndex->find(std::u16string(key));
        return it == m_pIndex->end() ? nullptr : &At(it->second);
    }
    for (std::uint32_t i = 0; i < m_nAttributes; ++i)
        if (Resolve(At(i).key) == key)
            return &At(i);
    return nullptr;
}

CString CXmlElement::GetAttribute(LPCWSTR key) const
{
    return CString(GetAttributeView(key ? std::u16string_view(key) : std::u16string_view()));
}

std::u16string_view CXmlElement::GetAttributeView(std::u16string_view key) const
{
    const Attribute* a = Find(key);
    return a ? Resolve(a->value) : std::u16string_view();
}

CString CXmlElement::GetAttributeKey(int index) const
{
    return index >= 0 && std::uint32_t(index) < m_nAttributes
               ? CString(Resolve(At(std::uint32_t(index)).key))
               : CString();
}

CString CXmlElement::GetAttributeValue(int index) const
{
    return index >= 0 && std::uint32_t(index) < m_nAttributes
               ? CString(Resolve(At(std::uint32_t(index)).value))
               : CString();
}

void CXmlElement::RemoveAllAttributes()
{
    m_strAttributes.Empty();
    m_strMoreText.clear();
    m_overflow.clear();
    m_nAttributes = 0;
    m_pIndex.reset();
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

void CXmlElement::SetAttributeText(std::u16string_view text)
{
    RemoveAllAttributes();
    m_strAttributes = CString(Trimmed(text));
    AddAttributes(m_strAttributes.View(), false);
}

void CXmlElement::ParseAttributes(const CString& text)
{
    if (&text == &m_strAttributes)
    {
        AddAttributes(m_strAttributes.View(), false);
        return;
    }
    // The pairs point into the element's own copy of the text.
    const std::size_t base = m_strMoreText.size();
    if (base + std::size_t(text.GetLength()) > UINT32_MAX)
        AfxThrowMemoryException();
    m_strMoreText += text.View();
    AddAttributes(std::u16string_view(m_strMoreText).substr(base), true);
}

void CXmlElement::AddAttributes(std::u16string_view s, bool more)
{
    const std::u16string_view source =
        more ? std::u16string_view(m_strMoreText) : m_strAttributes.View();
    auto spanOf = [&](std::u16string_view part) {
        return Span{std::uint32_t(part.data() - source.data()), std::uint32_t(part.size()), more};
    };
    std::size_t cursor = 0;
    while (cursor < s.size())
    {
        const std::size_t eq = s.find(u'=', cursor);
        if (eq == s.npos)
            return;
        const std::u16string_view key = Trimmed(s.substr(cursor, eq - cursor));
        std::u16string_view value = s.substr(eq + 1, 0);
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

        const Attribute entry{spanOf(key), spanOf(value)};
        if (auto* existing = const_cast<Attribute*>(Find(key)))
            *existing = entry;
        else
        {
            if (m_nAttributes < kInline)
                m_inline[m_nAttributes] = entry;
            else
                m_overflow.push_back(entry);
            if (m_pIndex)
                m_pIndex->emplace(std::u16string(key), m_nAttributes);
            ++m_nAttributes;
            if (m_nAttributes == kIndexFrom && !m_pIndex)
            {
                m_pIndex = std::make_unique<std::unordered_map<std::u16string, std::uint32_t>>();
                for (std::uint32_t i = 0; i < m_nAttributes; ++i)
                    m_pIndex->emplace(std::u16string(Resolve(At(i).key)), i);
            }
        }
        if (cursor >= s.size())
            return;
        ++cursor;
    }
}
