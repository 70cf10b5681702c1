#include "sitexml/CXmlDocument.h"

#include "sitexml/XmlSpace.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
enum class TagKind
{
    Skipped,
    Start,
    End,
    Empty
};

// The position of the first "<" or ">" at or after i, or n. Site structures are megabytes of text
// with one tag every few dozen characters, so eight characters are tested at a time where the
// processor allows it.
std::size_t FindAngle(const char16_t* text, std::size_t i, std::size_t n)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(short(u'<'));
    const __m128i gt = _mm_set1_epi16(short(u'>'));
    for (; i + 8 <= n; i += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)));
        if (mask)
            return i + std::size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    for (; i < n; ++i)
        if (text[i] == u'<' || text[i] == u'>')
            return i;
    return n;
}

} // namespace

// The "=" and double quotes met while a tag was scanned, as their places in the document's text,
// so that its attributes are read without looking at its characters a second time. Every reader
// measures them from its own view of that text. A tag with more of them than there is room for
// is read the slow way.
struct CXmlDocument::TagMarks
{
    static constexpr std::uint32_t kRoom = 32;
    const char16_t* equals[kRoom];
    const char16_t* quotes[kRoom];
    std::uint32_t equalsCount = 0;
    std::uint32_t quotesCount = 0;

    void Clear() { equalsCount = quotesCount = 0; }
    void Add(const char16_t** list, std::uint32_t& count, const char16_t* at)
    {
        if (count < kRoom)
            list[count] = at;
        ++count;
    }
    bool Complete() const { return equalsCount <= kRoom && quotesCount <= kRoom; }
    CXmlElement::Marks View() const { return {equals, equalsCount, quotes, quotesCount}; }
};

namespace
{
// The position of the first "<" or ">" at or after i, or n, noting on the way the "=" and double
// quotes in marks. One look at each character of a tag serves both its end and its attributes.
std::size_t ScanTag(const char16_t* text, std::size_t i, std::size_t n,
                    CXmlDocument::TagMarks& marks)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(short(u'<'));
    const __m128i gt = _mm_set1_epi16(short(u'>'));
    const __m128i eq = _mm_set1_epi16(short(u'='));
    const __m128i quote = _mm_set1_epi16(short(u'"'));
    for (; i + 16 <= n; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        unsigned angles = unsigned(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_or_si128(_mm_cmpeq_epi16(a, lt), _mm_cmpeq_epi16(a, gt)),
                            _mm_or_si128(_mm_cmpeq_epi16(b, lt), _mm_cmpeq_epi16(b, gt)))));
        unsigned equals = unsigned(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(a, eq), _mm_cmpeq_epi16(b, eq))));
        unsigned quotes = unsigned(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(a, quote), _mm_cmpeq_epi16(b, quote))));
        if (angles)
        {
            const unsigned before = (angles & (0u - angles)) - 1;
            equals &= before;
            quotes &= before;
        }
        for (; equals; equals &= equals - 1)
            marks.Add(marks.equals, marks.equalsCount, text + i + __builtin_ctz(equals));
        for (; quotes; quotes &= quotes - 1)
            marks.Add(marks.quotes, marks.quotesCount, text + i + __builtin_ctz(quotes));
        if (angles)
            return i + std::size_t(__builtin_ctz(angles));
    }
#endif
    for (; i < n; ++i)
    {
        const char16_t ch = text[i];
        if (ch == u'<' || ch == u'>')
            return i;
        if (ch == u'=')
            marks.Add(marks.equals, marks.equalsCount, text + i);
        else if (ch == u'"')
            marks.Add(marks.quotes, marks.quotesCount, text + i);
    }
    return n;
}

// The length of a NUL-terminated text, or limit when the text is at least that long, eight
// characters at a time. The loads are aligned, so that they never reach into the next page; the
// part of the last load beyond the NUL or the limit is not looked at, which the address checker
// cannot know.
__attribute__((no_sanitize("address"))) std::size_t TextLength(const char16_t* text,
                                                               std::size_t limit = std::size_t(-1))
{
    std::size_t i = 0;
#if defined(__SSE2__)
    while ((reinterpret_cast<std::uintptr_t>(text + i) & 15) != 0)
    {
        if (i == limit || !text[i])
            return i;
        ++i;
    }
    const __m128i zero = _mm_setzero_si128();
    // Whole cache lines first, four loads to a test: the pass is bound by memory, and fewer
    // instructions keep more loads in flight.
    while ((reinterpret_cast<std::uintptr_t>(text + i) & 63) != 0)
    {
        if (i >= limit)
            return limit;
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(text + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero));
        if (mask)
            return std::min(limit, i + std::size_t(__builtin_ctz(unsigned(mask))) / 2);
        i += 8;
    }
    for (;; i += 32)
    {
        if (i >= limit)
            return limit;
        const __m128i* line = reinterpret_cast<const __m128i*>(text + i);
        const __m128i a = _mm_cmpeq_epi16(_mm_load_si128(line), zero);
        const __m128i b = _mm_cmpeq_epi16(_mm_load_si128(line + 1), zero);
        const __m128i c = _mm_cmpeq_epi16(_mm_load_si128(line + 2), zero);
        const __m128i d = _mm_cmpeq_epi16(_mm_load_si128(line + 3), zero);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))))
        {
            const __m128i parts[4] = {a, b, c, d};
            for (int k = 0;; ++k)
                if (const int mask = _mm_movemask_epi8(parts[k]))
                    return std::min(limit, i + 8 * std::size_t(k) +
                                               std::size_t(__builtin_ctz(unsigned(mask))) / 2);
        }
    }
#else
    while (i < limit && text[i])
        ++i;
    return i;
#endif
}

// Replaces out with the NUL-terminated text. While out's room lasts, the text is read from memory
// once: each stretch is searched for the NUL and appended while it is still in the cache. Beyond
// that room the rest is measured first, so that it is copied into one allocation.
void CopyText(const char16_t* text, std::u16string& out)
{
    constexpr std::size_t kStretch = 8192;
    out.clear();
    for (;;)
    {
        if (out.capacity() - out.size() < kStretch)
        {
            const std::size_t rest = TextLength(text);
            out.reserve(out.size() + rest);
            out.append(text, rest);
            return;
        }
        const std::size_t n = TextLength(text, kStretch);
        out.append(text, n);
        if (n < kStretch)
            return;
        text += n;
    }
}

// The text of a document that is deleted, kept for the copy of the next parse. Site structures
// are handed over again and again, and a large one runs to tens of megabytes, beyond what the
// allocator keeps for reuse: without this, every parse would copy the text into fresh memory and
// pay the system for each of its pages. One room is kept: the largest a document left. Not a
// thread's own: a thread-local object with a destructor would keep the module loaded past its
// unloading.
class CSpareText
{
public:
    static void Take(std::u16string& own)
    {
        CSpareText& spare = Instance();
        std::lock_guard lock(spare.m_lock);
        if (spare.m_text.capacity() > own.capacity())
            own.swap(spare.m_text);
    }
    static void Give(std::u16string& text)
    {
        CSpareText& spare = Instance();
        std::lock_guard lock(spare.m_lock);
        if (text.capacity() >= kSpareFrom && text.capacity() > spare.m_text.capacity())
            spare.m_text.swap(text);
    }

private:
    static constexpr std::size_t kSpareFrom = 1 << 20;
    static CSpareText& Instance()
    {
        static CSpareText spare;
        return spare;
    }
    std::mutex m_lock;
    std::u16string m_text;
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
TagKind Classify(std::u16string_view tag, bool innerOpen, std::u16string& scratch,
                 std::u16string_view& content)
{
    if (tag.empty())
        return TagKind::Skipped;
    if (innerOpen)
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

} // namespace

CXmlDocument::CXmlDocument() : m_pCurrent(&m_root) {}

CXmlDocument::~CXmlDocument()
{
    CSpareText::Give(m_strXml.Str());
}

void CXmlDocument::Reset()
{
    m_root.DeleteChildren();
    m_root.m_strName.Empty();
    // The previous text's root attributes must not outlive it.
    m_root.RemoveAllAttributes();
    m_root.m_pParent = nullptr;
    m_root.m_posNextChild = CXmlElement::kNoPosition;
    m_pCurrent = &m_root;
}

namespace
{
// The elements made by a parse that no parent holds yet; should the parse stop on an exception,
// they go with it.
struct PendingElements
{
    std::vector<CXmlElement*> list;
    PendingElements() = default;
    PendingElements(const PendingElements&) = delete;
    PendingElements& operator=(const PendingElements&) = delete;
    ~PendingElements()
    {
        for (CXmlElement* e : list)
            delete e;
    }
};
} // namespace

void CXmlDocument::SetNameAndAttributes(CXmlElement& element, std::u16string_view content,
                                        bool inPlace, const TagMarks* marks)
{
    // Names are a few characters: a plain loop finds their end soonest.
    std::size_t space = 0;
    while (space < content.size() && content[space] != u' ')
        ++space;
    // Every element gets its name once, while it is still empty; appending skips the general
    // replacement's checks.
    std::u16string& name = element.m_strName.Str();
    if (name.empty())
        name.append(content.data(), space);
    else
        name.assign(content.data(), space);
    if (space == content.size())
        return;
    const std::u16string_view text = content.substr(space + 1);
    if (!inPlace)
    {
        element.SetAttributeText(text);
        return;
    }
    if (!marks)
    {
        element.SetAttributeTextInPlace(text, nullptr);
        return;
    }
    const CXmlElement::Marks found = marks->View();
    if (!TakePlainPairs(element, text, found))
        element.SetAttributeTextInPlace(text, &found);
}

bool CXmlDocument::TakePlainPairs(CXmlElement& element, std::u16string_view text,
                                  const CXmlElement::Marks& marks)
{
    // What site structures are made of: key="value" pairs, each "=" directly followed by a quote
    // and each value free of further "=" and quotes, no more than the compact form holds. For
    // those the general reading of attributes comes to taking the pairs as they stand, and it is
    // done here from the marks, where the compiler sees it whole.
    using Compact = CXmlElement::Compact;
    constexpr std::uint32_t kInline = CXmlElement::kInline;
    const std::uint32_t count = marks.equalsCount;
    if (count == 0 || count > kInline || marks.quotesCount != 2 * count)
        return false;
    const std::u16string_view trimmed = sitexml::Trimmed(text);
    const char16_t* const begin = trimmed.data();
    const std::size_t size = trimmed.size();
    // This alone makes the compact form safe, whichever marks come: the "=" and quotes taken
    // lie from the first "=" to the last quote, so all of them within a text short enough for
    // the compact offsets, or the pairs are not taken. Marks before it (in the name, say) or
    // after it make it no plain text either.
    if (!CXmlElement::CompactFits(trimmed) || marks.equals[0] < begin ||
        marks.quotes[2 * count - 1] >= begin + size)
        return false;
    Compact found[kInline];
    std::size_t cursor = 0;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const std::size_t eq = std::size_t(marks.equals[k] - begin);
        const std::size_t open = std::size_t(marks.quotes[2 * k] - begin);
        const std::size_t close = std::size_t(marks.quotes[2 * k + 1] - begin);
        if (open != eq + 1 || (k + 1 < count && marks.equals[k + 1] < marks.quotes[2 * k + 1]))
            return false;
        const std::u16string_view key =
            sitexml::Trimmed(std::u16string_view(begin + cursor, eq - cursor));
        found[k] = Compact{std::uint16_t(key.empty() ? 0 : key.data() - begin),
                           std::uint16_t(key.size()), std::uint16_t(open + 1),
                           std::uint16_t(close - open - 1)};
        cursor = close + 1;
    }
    std::uint32_t kept = count;
    static_assert(kInline == 2, "the test for a key given twice covers two pairs");
    if (count == 2 && found[0].keyLength == found[1].keyLength &&
        std::u16string_view(begin + found[0].keyOffset, found[0].keyLength) ==
            std::u16string_view(begin + found[1].keyOffset, found[1].keyLength))
    {
        // A key given twice keeps its later value.
        found[0] = found[1];
        kept = 1;
    }
    // The root may still hold the attributes of an earlier tag that gave it no name.
    if (element.m_nAttributes || element.m_pExtra)
        element.RemoveAllAttributes();
    element.m_attributeText = std::u16string_view(begin, size);
    for (std::uint32_t k = 0; k < kept; ++k)
        element.m_inline[k] = found[k];
    element.m_nAttributes = kept;
    return true;
}

void CXmlDocument::Parse(LPCWSTR text)
{
    try
    {
        ParseText(text);
    }
    catch (...)
    {
        // The elements read so far are gone again; none may stay current.
        m_pCurrent = &m_root;
        throw;
    }
}

void CXmlDocument::ParseText(LPCWSTR text)
{
    Reset();
    // The document's own room is used again, or the spare one when that is larger; a text that
    // lies in that room (the document's own text handed back) is taken out of it first. The room
    // stays with the document, whatever the size of its text, until the document is deleted.
    std::u16string& own = m_strXml.Str();
    const std::less<const char16_t*> before;
    std::u16string handedBack;
    if (text && !before(text, own.data()) && before(text, own.data() + own.capacity()))
    {
        handedBack = text;
        text = handedBack.c_str();
    }
    CSpareText::Take(own);
    if (text)
        CopyText(text, own);
    else
        own.clear();
    if (own.empty())
        return;
    // Character data is never kept, and a tag buffer is always one stretch of the text: from the
    // first "<" after the previous ">" up to the next ">" (or a lone ">" outside any tag). So the
    // scan keeps positions instead of copying characters into buffers.
    std::u16string scratch;
    std::u16string_view content;
    // The children of the open elements wait in one list, in document order; an element gets its
    // own list, at its exact size, when it is closed. That is one allocation per parent instead
    // of a list that grows child by child.
    PendingElements pending;
    std::vector<std::size_t> firstChild; // in pending, for each open element below the root
    auto close = [&]
    {
        const std::size_t first = firstChild.back();
        if (first < pending.list.size())
        {
            m_pCurrent->m_children.assign(pending.list.begin() + std::ptrdiff_t(first),
                                          pending.list.end());
            pending.list.resize(first);
        }
        firstChild.pop_back();
        m_pCurrent = m_pCurrent->m_pParent;
    };
    // Element memory is taken a run at a time; what is left of the last run goes back.
    struct BlockCache
    {
        void* blocks[64];
        std::size_t next = 0;
        std::size_t count = 0;
        BlockCache() = default;
        BlockCache(const BlockCache&) = delete;
        BlockCache& operator=(const BlockCache&) = delete;
        void* Take()
        {
            if (next == count)
            {
                count = CXmlElement::AllocateMany(blocks, std::size(blocks));
                next = 0;
            }
            return blocks[next++];
        }
        ~BlockCache()
        {
            CXmlElement* unused[std::size(blocks)];
            std::size_t k = 0;
            for (; next < count; ++next)
                unused[k++] = static_cast<CXmlElement*>(blocks[next]);
            if (k)
                CXmlElement::FreeMany(unused, k);
        }
    } blocks;
    const std::u16string_view xml = m_strXml.View();
    const std::size_t n = xml.size();
    const char16_t* chars = xml.data();
    TagMarks marks;
    std::size_t i = 0;
    while (i < n)
    {
        i = FindAngle(chars, i, n);
        if (i == n)
            break;
        const std::size_t tagBegin = i;
        bool innerOpen = false;
        if (chars[i] == u'<')
        {
            // Up to the next ">"; a further "<" on the way stays in the tag buffer.
            marks.Clear();
            for (i = ScanTag(chars, i + 1, n, marks); i < n && chars[i] == u'<';
                 i = ScanTag(chars, i + 1, n, marks))
                innerOpen = true;
            if (i == n)
                break; // a tag left open at the end of the text is never classified
        }
        const std::u16string_view tag = xml.substr(tagBegin, i + 1 - tagBegin);
        ++i;
        const TagKind kind = Classify(tag, innerOpen, scratch, content);
        if (kind == TagKind::Skipped)
            continue;
        if (kind == TagKind::Start || kind == TagKind::Empty)
        {
            // A tag with a stray "<" has its content in the scratch text, which does not last.
            const bool inPlace = !innerOpen;
            // A lone ">" was not scanned: the marks are still those of the tag before it.
            const TagMarks* const tagMarks =
                tag.front() == u'<' && marks.Complete() ? &marks : nullptr;
            if (m_root.m_strName.IsEmpty())
                SetNameAndAttributes(m_root, content, inPlace, tagMarks);
            else
            {
                // Made in a block of the pool that its delete gives back to.
                // Its place in the list is made first, so that it is never without an owner.
                pending.list.push_back(nullptr);
                CXmlElement* const element = ::new (blocks.Take()) CXmlElement();
                pending.list.back() = element;
                element->m_pParent = m_pCurrent;
                SetNameAndAttributes(*element, content, inPlace, tagMarks);
                m_pCurrent = element;
                firstChild.push_back(pending.list.size());
            }
        }
        if ((kind == TagKind::End || kind == TagKind::Empty) && m_pCurrent->m_pParent)
            close();
    }
    // The elements left open at the end are closed only to hand over their children: the parse
    // still ends with the innermost of them current.
    CXmlElement* const last = m_pCurrent;
    while (m_pCurrent->m_pParent)
        close();
    m_root.m_children = std::move(pending.list);
    pending.list.clear();
    m_pCurrent = last;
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
        if (platform::EqualsNoCase(child->GetAttributeView(u"name"), wanted))
            return child;
        path.push_back(parent);
        parent = child;
        child = parent->GetFirstChild();
    }
}
