#pragma once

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
    void ReadExact(void* buffer, std::size_t count);
    void Flush();
    void Close();

    // Bytes of the stream consumed (loading) or produced (storing) through this archive.
    ULONGLONG GetPosition() const { return m_consumed; }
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
    template <typename T> CArchive& WriteLE(T v)
    {
        BYTE b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            b[i] = BYTE(std::uint64_t(v) >> (8 * i));
        Write(b, sizeof(T));
        return *this;
    }
    template <typename T> CArchive& ReadLE(T& v)
    {
        BYTE b[sizeof(T)];
        ReadExact(b, sizeof(T));
        std::uint64_t r = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            r |= std::uint64_t(b[i]) << (8 * i);
        v = T(r);
        return *this;
    }
    void FillBuffer();

    CFile* m_pFile;
    UINT m_mode;
    std::vector<BYTE> m_buf;
    std::size_t m_bufPos = 0;
    std::size_t m_bufEnd = 0;
    ULONGLONG m_consumed = 0;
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
