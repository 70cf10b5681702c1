#include "platform/CArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/CStringArray.h"

namespace
{
constexpr std::size_t kBufferSize = 64 * 1024;
// Texts longer than this many code units are never held; a length beyond it cannot be honest.
constexpr ULONGLONG kMaxTextLength = 0x7FFFFFFF;

// The upper half of Windows-1252; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

CArchive::CArchive(CFile* file, UINT mode) : m_pFile(file), m_mode(mode)
{
    if (IsLoading() && m_pFile)
        NextWindow(0);
}

CArchive::~CArchive()
{
    if (m_pFile)
    {
        try
        {
            EndWindow();
        }
        catch (...)
        {
            // A destructor cannot report; Close reports write errors to callers that ask.
        }
    }
}

ULONGLONG CArchive::GetRemaining() const
{
    if (!IsLoading() || !m_pFile)
        return 0;
    const ULONGLONG inWindow = ULONGLONG(m_pLimit - m_pCur);
    if (m_bLent)
        return inWindow;
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG pos = m_pFile->GetPosition();
    return (length > pos ? length - pos : 0) + inWindow;
}

void CArchive::EndWindow()
{
    const std::size_t used = std::size_t(m_pCur - m_pWindow);
    BYTE* const window = m_pWindow;
    const bool lent = m_bLent;
    m_before += used;
    m_pWindow = m_pCur = m_pLimit = nullptr;
    m_bLent = false;
    if (lent)
        m_pFile->ReturnBytes(used);
    else if (IsStoring() && used > 0)
        m_pFile->Write(window, UINT(used));
}

bool CArchive::NextWindow(std::size_t room)
{
    EndWindow();
    if (!m_pFile)
        return false;
    std::size_t lent = 0;
    if (BYTE* bytes = m_pFile->LendBytes(IsStoring() ? std::max(room, kBufferSize) : 0, lent))
    {
        m_pWindow = m_pCur = bytes;
        m_pLimit = bytes + lent;
        m_bLent = true;
        return lent > 0;
    }
    // A file with no bytes in memory keeps being read and written through a buffer.
    if (m_buf.empty())
        m_buf.resize(kBufferSize);
    m_pWindow = m_pCur = m_buf.data();
    m_pLimit = m_pWindow + (IsStoring() ? m_buf.size() : m_pFile->Read(m_buf.data(), UINT(m_buf.size())));
    return m_pLimit > m_pWindow;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly);
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        if (m_pCur == m_pLimit)
        {
            if (m_bLent || !m_pFile)
                break;
            // Large reads from a file on disk bypass the buffer.
            if (count - done >= kBufferSize)
            {
                EndWindow();
                const UINT n = m_pFile->Read(out + done, count - done);
                done += n;
                m_before += n;
                break;
            }
            if (!NextWindow(0))
                break;
        }
        const std::size_t n = std::min<std::size_t>(count - done, std::size_t(m_pLimit - m_pCur));
        std::memcpy(out + done, m_pCur, n);
        m_pCur += n;
        done += UINT(n);
    }
    return done;
}

void CArchive::ReadExactSlowly(void* buffer, std::size_t count)
{
    auto* out = static_cast<BYTE*>(buffer);
    while (count > 0)
    {
        const UINT step = UINT(std::min<std::size_t>(count, 1u << 30));
        const UINT n = Read(out, step);
        if (n < step)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        out += n;
        count -= n;
    }
}

BYTE* CArchive::WriteInPlace(std::size_t count)
{
    if (!IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly);
    if (std::size_t(m_pLimit - m_pCur) < count)
    {
        // Only a lending file makes room for any count; the own buffer holds what it holds.
        if (!m_pFile || (!m_bLent && m_pWindow && count > kBufferSize))
            return nullptr;
        NextWindow(count);
        if (std::size_t(m_pLimit - m_pCur) < count)
            return nullptr;
    }
    BYTE* at = m_pCur;
    m_pCur += count;
    return at;
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (!IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly);
    const auto* in = static_cast<const BYTE*>(buffer);
    if (std::size_t(m_pLimit - m_pCur) < count)
    {
        if (!m_bLent && count >= kBufferSize && m_pFile)
        {
            // Large writes to a file on disk bypass the buffer.
            EndWindow();
            m_pFile->Write(in, count);
            m_before += count;
            return;
        }
        NextWindow(count);
        // Only a closed archive gets no room.
        if (std::size_t(m_pLimit - m_pCur) < count)
            AfxThrowArchiveException(CArchiveException::genericException);
    }
    if (count)
        std::memcpy(m_pCur, in, count);
    m_pCur += count;
}

void CArchive::Flush()
{
    if (IsStoring() && m_pFile)
        EndWindow();
}

void CArchive::ReserveRoom(std::size_t bytes)
{
    if (!IsStoring() || !m_pFile)
        return;
    // Lent bytes would move with the file's room: they are handed back first.
    if (m_bLent)
        EndWindow();
    const std::size_t pending = std::size_t(m_pCur - m_pWindow);
    m_pFile->ReserveRoom(pending + std::min(bytes, std::size_t(-1) - pending));
}

void CArchive::Close()
{
    if (m_pFile)
        EndWindow();
    m_pFile = nullptr;
}

void CArchive::WriteCount(ULONGLONG count)
{
    if (count < 0xFFFF)
        *this << WORD(count);
    else if (count < 0xFFFFFFFFull)
        *this << WORD(0xFFFF) << UINT(count);
    else
        *this << WORD(0xFFFF) << UINT(0xFFFFFFFF) << count;
}

ULONGLONG CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    UINT d;
    *this >> d;
    if (d != 0xFFFFFFFF)
        return d;
    ULONGLONG q;
    *this >> q;
    return q;
}

namespace
{
// The length prefix of a text, as AfxWriteStringLength writes it; returns the number of bytes.
std::size_t EncodeStringLength(BYTE* out, ULONGLONG length, BOOL unicode)
{
    std::size_t n = 0;
    auto put = [&](ULONGLONG v, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            out[n++] = BYTE(v >> (8 * i));
    };
    if (unicode)
    {
        put(0xFF, 1);
        put(0xFFFE, 2);
    }
    if (length < 255)
    {
        put(length, 1);
        return n;
    }
    put(0xFF, 1);
    if (length < 0xFFFE)
    {
        put(length, 2);
        return n;
    }
    put(0xFFFF, 2);
    if (length < 0xFFFFFFFFull)
    {
        put(length, 4);
        return n;
    }
    put(0xFFFFFFFF, 4);
    put(length, 8);
    return n;
}

void AppendCodeUnits(std::u16string& s, const BYTE* bytes, std::size_t count, int charSize)
{
    char16_t units[8192];
    for (std::size_t done = 0; done < count;)
    {
        const std::size_t n = std::min(count - done, std::size(units));
        const BYTE* in = bytes + done * std::size_t(charSize);
        if (charSize == 2)
            for (std::size_t k = 0; k < n; ++k)
                units[k] = char16_t(in[2 * k] | (in[2 * k + 1] << 8));
        else
            for (std::size_t k = 0; k < n; ++k)
            {
                const BYTE c = in[k];
                units[k] = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
            }
        s.append(units, n);
        done += n;
    }
}
} // namespace

void AfxWriteStringLength(CArchive& ar, ULONGLONG length, BOOL unicode)
{
    BYTE prefix[20];
    ar.Write(prefix, UINT(EncodeStringLength(prefix, length, unicode)));
}

ULONGLONG AfxReadStringLength(CArchive& ar, int& charSize)
{
    charSize = 1;
    BYTE b;
    ar >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    ar >> w;
    if (w == 0xFFFE)
    {
        charSize = 2;
        ar >> b;
        if (b < 0xFF)
            return b;
        ar >> w;
    }
    if (w < 0xFFFF)
        return w;
    UINT d;
    ar >> d;
    if (d < 0xFFFFFFFF)
        return d;
    ULONGLONG q;
    ar >> q;
    return q;
}

CArchive& operator<<(CArchive& ar, const CString& text)
{
    const std::u16string& s = text.Str();
    if constexpr (std::endian::native == std::endian::little)
    {
        // UTF-16LE is the in-memory form here: the code units go out as they are, together with
        // their length in one piece of room where the archive has it.
        // Most texts of a record are short: their prefix is the UTF-16 mark and one length byte,
        // put in place here without the general encoding's steps.
        if (s.size() < 255)
            if (BYTE* at = ar.WriteInPlace(4 + 2 * s.size()))
            {
                const BYTE shortPrefix[4] = {0xFF, 0xFE, 0xFF, BYTE(s.size())};
                std::memcpy(at, shortPrefix, 4);
                if (!s.empty())
                    std::memcpy(at + 4, s.data(), 2 * s.size());
                return ar;
            }
        BYTE prefix[20];
        const std::size_t n = EncodeStringLength(prefix, s.size(), TRUE);
        if (s.size() < (std::size_t(1) << 29))
            if (BYTE* at = ar.WriteInPlace(n + 2 * s.size()))
            {
                std::memcpy(at, prefix, n);
                if (!s.empty())
                    std::memcpy(at + n, s.data(), 2 * s.size());
                return ar;
            }
        ar.Write(prefix, UINT(n));
        const auto* bytes = reinterpret_cast<const BYTE*>(s.data());
        std::size_t left = 2 * s.size();
        while (left > 0)
        {
            const std::size_t step = std::min<std::size_t>(left, 1u << 30);
            ar.Write(bytes, UINT(step));
            bytes += step;
            left -= step;
        }
    }
    else
    {
        AfxWriteStringLength(ar, s.size(), TRUE);
        BYTE stage[8192];
        std::size_t i = 0;
        while (i < s.size())
        {
            const std::size_t n = std::min<std::size_t>(s.size() - i, sizeof stage / 2);
            for (std::size_t k = 0; k < n; ++k)
            {
                stage[2 * k] = BYTE(s[i + k]);
                stage[2 * k + 1] = BYTE(s[i + k] >> 8);
            }
            ar.Write(stage, UINT(2 * n));
            i += n;
        }
    }
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& text)
{
    int charSize = 1;
    const ULONGLONG length = AfxReadStringLength(ar, charSize);
    std::u16string s;
    if (charSize == 2 && std::endian::native == std::endian::little && length <= kMaxTextLength)
        if (const BYTE* at = ar.ReadInPlace(2 * std::size_t(length)))
        {
            // The whole text lies in memory already: one allocation, one copy.
            try
            {
                s.resize(std::size_t(length));
            }
            catch (const std::bad_alloc&)
            {
                AfxThrowMemoryException();
            }
            if (length)
                std::memcpy(s.data(), at, 2 * std::size_t(length));
            text = CString(std::move(s));
            return ar;
        }
    if (length <= ar.GetRemaining() / ULONGLONG(charSize))
    {
        // The announced characters are really there: one allocation, one copy.
        if (length > kMaxTextLength)
            AfxThrowMemoryException();
        try
        {
            s.reserve(std::size_t(length));
        }
        catch (const std::bad_alloc&)
        {
            AfxThrowMemoryException();
        }
        if (charSize == 2 && std::endian::native == std::endian::little)
        {
            // Through a staging buffer rather than into a resized string, which would first
            // clear every character one by one.
            char16_t stage[4096];
            ULONGLONG left = length;
            while (left > 0)
            {
                const std::size_t n = std::size_t(std::min<ULONGLONG>(left, std::size(stage)));
                ar.ReadExact(stage, 2 * n);
                s.append(stage, n);
                left -= n;
            }
            text = CString(std::move(s));
            return ar;
        }
    }
    // A length beyond the data left is read in bounded steps: memory grows only with the bytes
    // that really arrive, and a forged length ends at the end of data like any short record.
    BYTE stage[16384];
    ULONGLONG left = length;
    while (left > 0)
    {
        const std::size_t n = std::size_t(std::min<ULONGLONG>(left, sizeof stage / 2));
        if (s.size() + n > kMaxTextLength)
            AfxThrowMemoryException();
        ar.ReadExact(stage, n * std::size_t(charSize));
        AppendCodeUnits(s, stage, n, charSize);
        left -= n;
    }
    text = CString(std::move(s));
    return ar;
}

// The archive form of a string list lives with that of a string: the list itself knows nothing
// of archives, so strings stay below the archive and its exceptions.
void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(m_items.size());
        for (const CString& s : m_items)
            ar << s;
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    // Every entry takes at least one byte. A count within the bytes left, one of the short form
    // (cheap to hold even when the record turns out cut) or one that only shrinks the list sizes
    // the list at once. A larger one cannot be honest, so the list then grows only as entries
    // really arrive and a forged count ends at the end of data.
    constexpr ULONGLONG kAlwaysSized = 0xFFFF;
    if (count <= std::max(ar.GetRemaining(), kAlwaysSized) || count <= m_items.size())
    {
        if (count > ULONGLONG(INT32_MAX))
            AfxThrowMemoryException();
        SetSize(int(count));
        for (CString& item : m_items)
            ar >> item;
        return;
    }
    for (CString& item : m_items)
        ar >> item;
    while (m_items.size() < count)
    {
        if (m_items.size() >= std::size_t(INT32_MAX))
            AfxThrowMemoryException();
        CString item;
        ar >> item;
        m_items.push_back(std::move(item));
    }
}
