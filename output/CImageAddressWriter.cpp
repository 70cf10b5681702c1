#include "output/CImageAddressWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/SiteFolders.h"
#include "output/HtmlText.h"
#include "output/TextScan.h"

namespace
{
// What an ASCII unit of a sub-folder or a file name needs in an address.
enum : unsigned char
{
    kKeep,
    kPercent,
    kReference,
    kColon,
    kSpace
};

constexpr auto kAsciiKinds = []
{
    std::array<unsigned char, 128> kinds{};
    for (int c = 0; c < 0x20; ++c)
        kinds[std::size_t(c)] = kPercent;
    kinds[0x7F] = kPercent;
    for (const char c : std::string_view("\"#%<>?[\\]^`{|}"))
        kinds[std::size_t(c)] = kPercent;
    kinds['&'] = kReference;
    kinds[':'] = kColon;
    kinds[' '] = kSpace;
    return kinds;
}();

// The units below U+0100 that may have to be written otherwise, in a file name and in an address
// (a web address or the shared folder): one look-up per unit finds the texts that need no work,
// which are nearly all.
struct CMayNeedWork
{
    bool file[256] = {};
    bool address[256] = {};
};

constexpr CMayNeedWork kMayNeedWork = []
{
    CMayNeedWork table;
    for (int c = 0; c < 0x20; ++c)
        table.file[c] = true;
    for (int c = 0x7F; c < 0xA0; ++c)
        table.file[c] = true;
    for (const char c : std::string_view("\"#%&:<>?[\\]^`{|}"))
        table.file[std::size_t(c)] = true;
    for (const char c : std::string_view("&\"<>"))
        table.address[std::size_t(c)] = true;
    return table;
}();

#if defined(__SSE2__)
// Eight units that are all letters, digits, "-", "_", ".", "/", spaces or at least U+00A0, which
// no address and no file name has to write otherwise: true for nearly every unit of real names.
inline bool AllPlain(__m128i v)
{
    auto within = [](__m128i units, short low, short span)
    {
        // units - low <= span as unsigned 16-bit numbers.
        return _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(low)), _mm_set1_epi16(span)),
            _mm_setzero_si128());
    };
    // Setting bit 5 makes capitals small letters, and nothing else a letter; "-", ".", "/" and
    // the digits are one run.
    const __m128i letter = within(_mm_or_si128(v, _mm_set1_epi16(0x20)), u'a', 25);
    const __m128i plain =
        _mm_or_si128(_mm_or_si128(letter, within(v, u'-', 12)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'_')),
                                               _mm_cmpeq_epi16(v, _mm_set1_epi16(u' '))),
                                  _mm_cmpeq_epi16(_mm_subs_epu16(_mm_set1_epi16(short(0x9F)), v),
                                                  _mm_setzero_si128())));
    // U+009F itself passed the last test and is a control character.
    const __m128i c1 = _mm_cmpeq_epi16(v, _mm_set1_epi16(short(0x9F)));
    return _mm_movemask_epi8(_mm_andnot_si128(c1, plain)) == 0xFFFF;
}
#endif

bool MayNeedWork(std::u16string_view text, bool fileName)
{
#if defined(__SSE2__)
    // Most names are plain throughout; those are told eight units a step, the rest unit by unit.
    if (text.size() >= 8)
    {
        const char16_t* p = text.data();
        bool plain = true;
        std::size_t i = 0;
        for (; plain && i + 8 <= text.size(); i += 8)
            plain = AllPlain(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (plain && i < text.size())
            plain =
                AllPlain(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + text.size() - 8)));
        if (plain)
            return false;
    }
#endif
    const bool* table = fileName ? kMayNeedWork.file : kMayNeedWork.address;
    for (const char16_t c : text)
        if (c < 256 && table[c])
            return true;
    return false;
}

bool IsC1Control(char16_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

void PutPercent(std::u16string& out, unsigned byte)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u'%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Whether text ends with end. Extensions are a few units long: four are compared at a time, in
// place, rather than by a call.
bool EndsWith(std::u16string_view text, std::u16string_view end)
{
    if (text.size() < end.size())
        return false;
    const char16_t* a = text.data() + (text.size() - end.size());
    const char16_t* b = end.data();
    std::size_t n = end.size();
    for (; n >= 4; n -= 4, a += 4, b += 4)
    {
        std::uint64_t x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        if (x != y)
            return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

// How many spaces text begins with.
std::size_t LeadingSpaces(std::u16string_view text)
{
    const std::size_t n = text.find_first_not_of(u' ');
    return n == text.npos ? text.size() : n;
}
} // namespace

std::u16string_view CImageAddressWriter::Encoded(std::u16string_view text, bool fileName,
                                                 bool startsAddress, bool endsAddress)
{
    const std::size_t lead = fileName && startsAddress ? LeadingSpaces(text) : 0;
    std::size_t trail = text.size();
    if (fileName && endsAddress)
        while (trail > lead && text[trail - 1] == u' ')
            --trail;
    // Until the first "/", a colon would end a scheme name.
    bool firstSegment = startsAddress;
    bool plain = lead == 0 && trail == text.size();
    if (plain && !MayNeedWork(text, fileName))
        return text;
    for (std::size_t i = 0; plain && i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 0x80)
            plain = !(fileName && IsC1Control(c));
        else if (!fileName)
            plain = c != u'&' && c != u'"' && c != u'<' && c != u'>';
        else if (c == u'/')
            firstSegment = false;
        else
        {
            const unsigned char kind = kAsciiKinds[c];
            plain = kind == kKeep || kind == kSpace || (kind == kColon && !firstSegment);
        }
    }
    if (plain)
        return text;

    std::u16string& out = m_encoded.emplace_back();
    out.reserve(text.size() + 16);
    if (!fileName)
    {
        AppendHtmlText(out, text);
        return out;
    }
    firstSegment = startsAddress;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 0x80)
        {
            if (IsC1Control(c))
            {
                PutPercent(out, 0xC2);
                PutPercent(out, c);
            }
            else
                out += c;
            continue;
        }
        if (c == u'/')
            firstSegment = false;
        switch (kAsciiKinds[c])
        {
        case kPercent:
            PutPercent(out, c);
            break;
        case kReference:
            out += u"&amp;";
            break;
        case kColon:
            if (firstSegment)
                PutPercent(out, c);
            else
                out += c;
            break;
        case kSpace:
            if (i < lead || i >= trail)
                PutPercent(out, c);
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

CImageAddressWriter::CImageAddressWriter(CString sharedFolder, SubFolderLookup lookup)
    : m_strSharedFolder(std::move(sharedFolder)), m_lookup(std::move(lookup))
{
}

CImageAddressWriter::CAddress CImageAddressWriter::Address(std::u16string_view fileName)
{
    return Address(fileName, FindLastEitherUnit(fileName, u'\\', u'/'),
                   FindUnitPair(fileName, u':', u'/') != fileName.npos);
}

CImageAddressWriter::CAddress CImageAddressWriter::Address(std::u16string_view fileName,
                                                           std::size_t lastSeparator,
                                                           bool colonSlash)
{
    // Every web address holds "://", and no letter-case mapping produces ':' or '/', so a name
    // without ":/" needs no full test.
    if (colonSlash)
        for (std::size_t colon = FindUnitPair(fileName, u':', u'/'); colon != fileName.npos;
             colon = FindUnitPair(fileName, u':', u'/', colon + 1))
            if (fileName.substr(colon, 3) == u"://")
            {
                if (IsWebAddress(CString(fileName)))
                    return {{}, Encoded(fileName, false, true, true)};
                break;
            }
    const std::u16string_view name =
        lastSeparator == fileName.npos ? fileName : fileName.substr(lastSeparator + 1);
    const std::u16string_view folder = FolderOf(name).View();
    // Nearly every name is kept as it is: told here, without the full encoder's set-up.
    if (!name.empty() && name.back() != u' ' && (!folder.empty() || name.front() != u' ') &&
        !MayNeedWork(name, true))
        return {folder, name};
    return {folder, Encoded(name, true, folder.empty(), true)};
}

const CString& CImageAddressWriter::FolderOf(std::u16string_view name)
{
    // The sub-folder depends only on the text from the last "." of the last path component on
    // (the lookup itself decides what that text means), so it is the key; galleries mostly hold
    // runs of one extension, so the previous key is tried first. A key holds no ".", "\\", "/"
    // or ":" after its first unit, so a name that ends with the previous non-empty key has that
    // key, without a look at the rest of the name.
    if (m_pLastFolder && !m_strLastKey.empty() && EndsWith(name, m_strLastKey))
        return *m_pLastFolder;
    return FolderOfKey(name);
}

const CString& CImageAddressWriter::FolderOfKey(std::u16string_view name)
{
    std::size_t i = name.size();
    while (i > 0 && name[i - 1] != u'.' && name[i - 1] != u'\\' && name[i - 1] != u'/' &&
           name[i - 1] != u':')
        --i;
    const std::u16string_view key =
        i > 0 && name[i - 1] == u'.' ? name.substr(i - 1) : std::u16string_view();
    if (m_pLastFolder && key.size() == m_strLastKey.size() &&
        std::equal(key.begin(), key.end(), m_strLastKey.begin()))
        return *m_pLastFolder;
    auto found = m_folders.find(std::u16string(key));
    if (found == m_folders.end())
    {
        CString folder(Encoded(m_strSharedFolder.View(), false, true, false));
        const CString sub = m_lookup(CString(name));
        if (!sub.IsEmpty())
        {
            folder += Encoded(sub.View(), true, m_strSharedFolder.IsEmpty(), false);
            folder += u'/';
        }
        found = m_folders.emplace(std::u16string(key), std::move(folder)).first;
    }
    m_strLastKey.assign(key);
    m_pLastFolder = &found->second;
    return found->second;
}
