#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/CFile.h"

// A buffered byte stream with a direction over a CFile (a file on disk or a CMemFile). Numbers are
// little-endian; texts use the length-prefixed encodings below.
class PLATFORM_API CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1
    };

    CArchive(CFile* file, UINT mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive();

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Raw bytes: Read returns fewer bytes than asked at the end of data; Write always writes all.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Reads exactly count bytes or raises the end-of-data archive exception.
    void ReadExact(void* buffer, std::size_t count)
    {
        if (IsLoading() && std::size_t(m_pLimit - m_pCur) >= count)
        {
            if (count)
                std::memcpy(buffer, m_pCur, count);
            m_pCur += count;
            return;
        }
        ReadExactSlowly(buffer, count);
    }
    // The next count bytes where they lie, consumed, when they lie together in memory already;
    // null (nothing consumed) otherwise.
    const BYTE* ReadInPlace(std::size_t count)
    {
        if (!IsLoading() || std::size_t(m_pLimit - m_pCur) < count)
            return nullptr;
        const BYTE* at = m_pCur;
        m_pCur += count;
        return at;
    }
    // Room for the next count bytes, counted as written, to be filled by the caller at once;
    // null (nothing written) when so many bytes cannot be had together.
    BYTE* WriteInPlace(std::size_t count);
    void Flush();
    void Close();
    // About bytes more are to be stored: a file in memory makes room for them at once. Only a
    // hint; what is written is not changed by it.
    void ReserveRoom(std::size_t bytes);

    // Bytes of the stream consumed (loading) or produced (storing) through this archive.
    ULONGLONG GetPosition() const { return m_before + ULONGLONG(m_pCur - m_pWindow); }
    // Bytes still to be read from the underlying file; storing archives report 0.
    ULONGLONG GetRemaining() const;

    CArchive& operator<<(BYTE v) { return WriteLE(v); }
    CArchive& operator<<(WORD v) { return WriteLE(v); }
    CArchive& operator<<(int v) { return WriteLE(v); }
    CArchive& operator<<(UINT v) { return WriteLE(v); }
    CArchive& operator<<(ULONGLONG v) { return WriteLE(v); }
    CArchive& operator>>(BYTE& v) { return ReadLE(v); }
    CArchive& operator>>(WORD& v) { return ReadLE(v); }
    CArchive& operator>>(int& v) { return ReadLE(v); }
    CArchive& operator>>(UINT& v) { return ReadLE(v); }
    CArchive& operator>>(ULONGLONG& v) { return ReadLE(v); }

    // Element counts: 16 bits below 0xFFFF, then 0xFFFF and 32 bits, then 0xFFFFFFFF and 64 bits.
    void WriteCount(ULONGLONG count);
    ULONGLONG ReadCount();

private:
    // Numbers are put together from their bytes where they lie: a record is mostly small
    // numbers, and a call per number, or a copy through the stack read back at once, would cost
    // more than the number.
    template <typename T> CArchive& WriteLE(T v)
    {
        BYTE* out = IsStoring() && std::size_t(m_pLimit - m_pCur) >= sizeof(T) ? m_pCur : nullptr;
        BYTE b[sizeof(T)];
        BYTE* to = out ? out : b;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            to[i] = BYTE(std::uint64_t(v) >> (8 * i));
        if (out)
            m_pCur += sizeof(T);
        else
            Write(b, sizeof(T));
        return *this;
    }
    template <typename T> CArchive& ReadLE(T& v)
    {
        BYTE b[sizeof(T)];
        const BYTE* from = m_pCur;
        if (!IsLoading() || std::size_t(m_pLimit - m_pCur) < sizeof(T))
        {
            ReadExactSlowly(b, sizeof(T));
            from = b;
        }
        else
            m_pCur += sizeof(T);
        std::uint64_t r = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            r |= std::uint64_t(from[i]) << (8 * i);
        v = T(r);
        return *this;
    }
    void ReadExactSlowly(void* buffer, std::size_t count);
    // Makes the window empty again: hands lent bytes back, or writes the own buffer out.
    void EndWindow();
    // A new window of at least room bytes (storing) or of the next bytes (loading); false when
    // no byte is left to read.
    bool NextWindow(std::size_t room);

    CFile* m_pFile;
    UINT m_mode;
    // The window: the bytes being read or written, in the file's own memory when it lends them,
    // otherwise in m_buf. m_pCur is the next byte; m_before counts the bytes before m_pWindow.
    std::vector<BYTE> m_buf;
    BYTE* m_pWindow = nullptr;
    BYTE* m_pCur = nullptr;
    BYTE* m_pLimit = nullptr;
    ULONGLONG m_before = 0;
    bool m_bLent = false;
};

// A text: FF FE FF marks UTF-16, then the length in code units (one byte below 255, FF and 16
// bits below 0xFFFE, then FFFF and 32 bits, then FFFFFFFF and 64 bits), then the code units.
PLATFORM_API void AfxWriteStringLength(CArchive& ar, ULONGLONG length, BOOL unicode);
// Reads a length written by AfxWriteStringLength or an 8-bit length byte; charSize becomes 2 for
// UTF-16 and 1 for 8-bit text.
PLATFORM_API ULONGLONG AfxReadStringLength(CArchive& ar, int& charSize);
PLATFORM_API CArchive& operator<<(CArchive& ar, const CString& text);
// 8-bit texts are taken as Windows-1252, the code page of projects written by western systems.
PLATFORM_API CArchive& operator>>(CArchive& ar, CString& text);
