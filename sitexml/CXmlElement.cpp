#include "sitexml/CXmlElement.h"

#include "sitexml/XmlSpace.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
            m_slabs.push_back(NewSlab());
            m_used = 0;
        }
        return m_slabs.back() + kBlock * m_used++;
    }

    // Up to count blocks under one lock, for a parse that makes thousands of elements in a row:
    // each lock is an atomic exchange, which costs more than carving a block.
    std::size_t AllocateMany(void** blocks, std::size_t count)
    {
        Lock lock(m_busy);
        std::size_t got = 0;
        for (; got < count && m_free; ++got)
        {
            blocks[got] = m_free;
            m_free = m_free->next;
        }
        if (got < count)
        {
            if (m_used == kBlocksPerSlab || m_slabs.empty())
            {
                // Room in the list first, so that a new slab is never without an owner.
                if (m_slabs.size() == m_slabs.capacity())
                    m_slabs.reserve(2 * m_slabs.size() + 8);
                m_slabs.push_back(NewSlab());
                m_used = 0;
            }
            for (; got < count && m_used < kBlocksPerSlab; ++got)
                blocks[got] = m_slabs.back() + kBlock * m_used++;
        }
        m_live += got;
        return got;
    }

    void Free(void* p, std::size_t size) noexcept
    {
        if (size > kBlock)
        {
            ::operator delete(p);
            return;
        }
        Lock lock(m_busy);
        Push(p);
        if (--m_live == 0)
            Release();
    }

    // A whole subtree goes back under one lock.
    void FreeMany(CXmlElement* const* blocks, std::size_t count) noexcept
    {
        Lock lock(m_busy);
        m_live -= count;
        // Most often the last elements go together, and the slabs with them.
        if (m_live == 0)
        {
            Release();
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            Push(blocks[i]);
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
                while (m_flag.test(std::memory_order_relaxed))
                    std::this_thread::yield();
        }
        ~Lock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag& m_flag;
    };
    // Two cache lines at most, of which deleting an element reads only the first.
    static_assert(sizeof(CXmlElement) <= 128, "a site structure's element outgrew its room");
    static constexpr std::size_t kBlock = (sizeof(CXmlElement) + 15) / 16 * 16;
    static constexpr std::size_t kBlocksPerSlab = 512;
    // Blocks that start on a cache line cost the fewest lines to fill and to walk.
    static constexpr std::align_val_t kSlabAlignment{64};

    static std::byte* NewSlab()
    {
        return static_cast<std::byte*>(::operator new(kBlock * kBlocksPerSlab, kSlabAlignment));
    }

    void Push(void* p) noexcept
    {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = m_free;
        m_free = b;
    }

    void Release() noexcept
    {
        for (std::byte* slab : m_slabs)
            ::operator delete(slab, kSlabAlignment);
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

using sitexml::Trimmed;

// The position of the first ch at or after i, or npos; sixteen characters at a time where the
// processor allows it, since values such as page addresses run to dozens of characters.
[[gnu::always_inline]] inline std::size_t FindChar(std::u16string_view s, std::size_t i,
                                                   char16_t ch)
{
    const char16_t* p = s.data();
    const std::size_t n = s.size();
#if defined(__SSE2__)
    if (n >= 8)
    {
        const __m128i wanted = _mm_set1_epi16(short(ch));
        for (; i + 16 <= n; i += 16)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
            const int mask = _mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(a, wanted), _mm_cmpeq_epi16(b, wanted)));
            if (mask)
                return i + std::size_t(__builtin_ctz(unsigned(mask)));
        }
        if (i + 8 <= n)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted));
            if (mask)
                return i + std::size_t(__builtin_ctz(unsigned(mask))) / 2;
            i += 8;
        }
        if (i >= n)
            return std::u16string_view::npos;
        // The rest is tested with the text's last eight characters; those before i are left out.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 8));
        const unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted))) >> (2 * (i + 8 - n));
        return mask ? i + std::size_t(__builtin_ctz(mask)) / 2 : std::u16string_view::npos;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == ch)
            return i;
    return std::u16string_view::npos;
}
} // namespace

struct CXmlElement::Extra
{
    // The attributes from index kInline on, or all of them once spilled.
    std::vector<Attribute> views;
    // Built once an element has many attributes, so that finding a key's earlier value stays
    // constant time.
    std::unordered_map<std::u16string_view, std::uint32_t> index;
    // Copies of the texts handed over from outside, which the keys and values point into.
    std::vector<std::unique_ptr<char16_t[]>> texts;
    // Set once an attribute came that the compact form cannot hold: from then on every attribute
    // is in views.
    bool spilled = false;
};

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

CXmlElement::CXmlElement() = default;

std::size_t CXmlElement::AllocateMany(void** blocks, std::size_t count)
{
#if ROWQUILT_ELEMENT_POOL
    return ElementPool::Instance().AllocateMany(blocks, count);
#else
    if (count == 0)
        return 0;
    blocks[0] = ::operator new(sizeof(CXmlElement));
    return 1;
#endif
}

void CXmlElement::FreeMany(CXmlElement* const* elements, std::size_t count) noexcept
{
#if ROWQUILT_ELEMENT_POOL
    ElementPool::Instance().FreeMany(elements, count);
#else
    for (std::size_t i = 0; i < count; ++i)
        ::operator delete(elements[i]);
#endif
}

namespace
{
constexpr std::size_t kPrefetchAhead = 32 * sizeof(CXmlElement);
} // namespace

CXmlElement::~CXmlElement()
{
    if (!m_children.empty())
        DeleteChildren();
}

void CXmlElement::DeleteChildren()
{
    // The subtree is walked in document order with an explicit stack of child lists, so that a
    // deep tree never recurses. Each element is destroyed once its own children are taken over
    // by the walk, and its memory goes back in batches. Document order is the order in which a
    // parse made the elements, so the walk goes through their memory front to back.
    m_posNextChild = kNoPosition;
    if (m_children.empty())
        return;
    struct Level
    {
        std::vector<CXmlElement*> children;
        std::size_t next;
    };
    std::vector<Level> levels;
    levels.push_back(Level{std::move(m_children), 0});
    m_children.clear();
    CXmlElement* done[256];
    std::size_t nDone = 0;
    while (!levels.empty())
    {
        Level& level = levels.back();
        if (level.next == level.children.size())
        {
            levels.pop_back();
            continue;
        }
        CXmlElement* const e = level.children[level.next++];
        // The elements of a large tree have left the cache since the parse made them. A parse
        // makes them one after the other in the pool's memory, in the order of this walk, so
        // asking for the memory a few elements further on lets their reads overlap; should it
        // hold no element of this tree, or none at all, the request costs nothing.
        __builtin_prefetch(reinterpret_cast<const char*>(e) + kPrefetchAhead, 1);
        if (e->m_children.empty())
            e->~CXmlElement();
        else
        {
            std::vector<CXmlElement*> grandchildren = std::move(e->m_children);
            e->m_children.clear();
            e->~CXmlElement();
            levels.push_back(Level{std::move(grandchildren), 0});
        }
        done[nDone++] = e;
        if (nDone == std::size(done))
        {
            FreeMany(done, nDone);
            nDone = 0;
        }
    }
    if (nDone)
        FreeMany(done, nDone);
}

CXmlElement::Extra& CXmlElement::GetExtra()
{
    if (!m_pExtra)
        m_pExtra = std::make_unique<Extra>();
    return *m_pExtra;
}

std::u16string_view CXmlElement::Keep(Extra& extra, std::u16string_view text)
{
    if (text.empty())
        return {};
    auto copy = std::make_unique_for_overwrite<char16_t[]>(text.size());
    std::copy(text.begin(), text.end(), copy.get());
    const std::u16string_view kept(copy.get(), text.size());
    extra.texts.push_back(std::move(copy));
    return kept;
}

bool CXmlElement::HasCompact() const
{
    return !m_pExtra || !m_pExtra->spilled;
}

bool CXmlElement::Fits(std::u16string_view part) const
{
    if (part.empty())
        return true;
    if (!CompactFits(m_attributeText))
        return false;
    const std::less<const char16_t*> before;
    const char16_t* const begin = m_attributeText.data();
    const char16_t* const end = begin + m_attributeText.size();
    return !before(part.data(), begin) && !before(end, part.data()) &&
           std::size_t(end - part.data()) >= part.size();
}

void CXmlElement::Spill()
{
    Extra& extra = GetExtra();
    if (extra.spilled)
        return;
    std::vector<Attribute> all;
    all.reserve(m_nAttributes);
    for (std::uint32_t i = 0; i < m_nAttributes && i < kInline; ++i)
        all.push_back(At(i));
    all.insert(all.end(), extra.views.begin(), extra.views.end());
    extra.views = std::move(all);
    extra.spilled = true;
}

CXmlElement::Attribute CXmlElement::At(std::uint32_t index) const
{
    if (index < kInline && HasCompact())
    {
        const Compact& c = m_inline[index];
        const char16_t* const text = m_attributeText.data();
        return Attribute{std::u16string_view(text + c.keyOffset, c.keyLength),
                         std::u16string_view(text + c.valueOffset, c.valueLength)};
    }
    return m_pExtra->views[HasCompact() ? index - kInline : index];
}

void CXmlElement::Set(std::uint32_t index, const Attribute& a)
{
    if (index < kInline && HasCompact())
    {
        if (Fits(a.key) && Fits(a.value))
        {
            const char16_t* const text = m_attributeText.data();
            m_inline[index] =
                Compact{std::uint16_t(a.key.empty() ? 0 : a.key.data() - text),
                        std::uint16_t(a.key.size()),
                        std::uint16_t(a.value.empty() ? 0 : a.value.data() - text),
                        std::uint16_t(a.value.size())};
            return;
        }
        Spill();
    }
    m_pExtra->views[HasCompact() ? index - kInline : index] = a;
}

std::uint32_t CXmlElement::Find(std::u16string_view key) const
{
    if (m_pExtra && !m_pExtra->index.empty())
    {
        const auto it = m_pExtra->index.find(key);
        return it == m_pExtra->index.end() ? kNone : it->second;
    }
    std::uint32_t i = 0;
    if (HasCompact())
        for (; i < m_nAttributes && i < kInline; ++i)
        {
            const Compact& c = m_inline[i];
            if (c.keyLength == key.size() &&
                std::u16string_view(m_attributeText.data() + c.keyOffset, c.keyLength) == key)
                return i;
        }
    for (; i < m_nAttributes; ++i)
        if (At(i).key == key)
            return i;
    return kNone;
}

CString CXmlElement::GetAttribute(LPCWSTR key) const
{
    return CString(GetAttributeView(key ? std::u16string_view(key) : std::u16string_view()));
}

std::u16string_view CXmlElement::GetAttributeView(std::u16string_view key) const
{
    const std::uint32_t i = Find(key);
    return i == kNone ? std::u16string_view() : At(i).value;
}

CString CXmlElement::GetAttributeKey(int index) const
{
    return index >= 0 && std::uint32_t(index) < m_nAttributes
               ? CString(At(std::uint32_t(index)).key)
               : CString();
}

CString CXmlElement::GetAttributeValue(int index) const
{
    return index >= 0 && std::uint32_t(index) < m_nAttributes
               ? CString(At(std::uint32_t(index)).value)
               : CString();
}

void CXmlElement::RemoveAllAttributes()
{
    m_attributeText = {};
    m_nAttributes = 0;
    m_pExtra.reset();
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

namespace
{
// Finds the "=" and quotes of an attribute text by looking at its characters.
struct ScanFinder
{
    std::u16string_view text;
    std::size_t Equals(std::size_t from) const { return FindChar(text, from, u'='); }
    std::size_t Quote(std::size_t from) const { return FindChar(text, from, u'"'); }
};
} // namespace

// Finds them in the lists its tag's scan made. The parse asks for each kind at ever later
// positions, so each list is walked once.
struct CXmlElement::MarkFinder
{
    using Mark = const char16_t* const*;
    Mark equals;
    Mark equalsEnd;
    Mark quotes;
    Mark quotesEnd;
    std::u16string_view text;

    std::size_t Next(Mark& p, Mark end, std::size_t from) const
    {
        while (p != end && *p < text.data() + from)
            ++p;
        return p != end && *p < text.data() + text.size() ? std::size_t(*p - text.data())
                                                          : std::u16string_view::npos;
    }
    std::size_t Equals(std::size_t from) { return Next(equals, equalsEnd, from); }
    std::size_t Quote(std::size_t from) { return Next(quotes, quotesEnd, from); }
};

void CXmlElement::SetAttributeText(std::u16string_view text)
{
    // Copied before the old attributes go, since text may point into one of them.
    auto extra = std::make_unique<Extra>();
    const std::u16string_view kept = Keep(*extra, Trimmed(text));
    RemoveAllAttributes();
    m_pExtra = std::move(extra);
    m_attributeText = kept;
    ScanFinder finder{kept};
    AddAttributes(kept, finder);
}

void CXmlElement::SetAttributeTextInPlace(std::u16string_view text, const Marks* marks)
{
    RemoveAllAttributes();
    const std::u16string_view trimmed = Trimmed(text);
    m_attributeText = trimmed;
    if (marks)
    {
        MarkFinder finder{marks->equals, marks->equals + marks->equalsCount, marks->quotes,
                          marks->quotes + marks->quotesCount, trimmed};
        AddAttributes(trimmed, finder);
    }
    else
    {
        ScanFinder finder{trimmed};
        AddAttributes(trimmed, finder);
    }
}

void CXmlElement::ParseAttributes(const CString& text)
{
    const std::u16string_view kept = Keep(GetExtra(), text.View());
    ScanFinder finder{kept};
    AddAttributes(kept, finder);
}

template <class Finder>
void CXmlElement::AddAttributes(std::u16string_view s, Finder& finder)
{
    // The keys and values found lie within s: when s is the attribute text, the first of them
    // go into the compact form without further checks.
    const bool compact = HasCompact() && s.data() == m_attributeText.data() &&
                         s.size() == m_attributeText.size() && CompactFits(s);
    std::size_t cursor = 0;
    while (cursor < s.size())
    {
        const std::size_t eq = finder.Equals(cursor);
        if (eq == s.npos)
            return;
        const std::u16string_view key = Trimmed(s.substr(cursor, eq - cursor));
        std::u16string_view value = s.substr(eq + 1, 0);
        // The quote most often follows the "=" directly.
        const std::size_t open =
            eq + 1 < s.size() && s[eq + 1] == u'"' ? eq + 1 : finder.Quote(eq + 1);
        if (open == s.npos)
            cursor = s.size();
        else
        {
            const std::size_t close = finder.Quote(open + 1);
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
        if (compact && m_nAttributes < kInline && HasCompact() && Find(key) == kNone)
        {
            m_inline[m_nAttributes++] = Compact{
                std::uint16_t(key.data() - s.data()), std::uint16_t(key.size()),
                std::uint16_t(value.data() - s.data()), std::uint16_t(value.size())};
        }
        else
            AddAttribute(key, value);
        if (cursor >= s.size())
            return;
        ++cursor;
    }
}

void CXmlElement::AddAttribute(std::u16string_view key, std::u16string_view value)
{
    const std::uint32_t existing = Find(key);
    if (existing != kNone)
    {
        Set(existing, Attribute{key, value});
        return;
    }
    const std::uint32_t index = m_nAttributes;
    if (index < kInline && HasCompact() && Fits(key) && Fits(value))
        Set(index, Attribute{key, value});
    else
    {
        if (index < kInline)
            Spill();
        GetExtra().views.push_back(Attribute{key, value});
    }
    if (m_pExtra && !m_pExtra->index.empty())
        m_pExtra->index.emplace(key, index);
    ++m_nAttributes;
    if (m_nAttributes == kIndexFrom)
        for (std::uint32_t i = 0; i < m_nAttributes; ++i)
            m_pExtra->index.emplace(At(i).key, i);
}
