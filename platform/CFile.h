#pragma once

#include <vector>

#include "platform/CException.h"

// A file of the operating system, read and written as bytes.
class PLATFORM_API CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000
    };
    enum SeekPosition
    {
        begin = 0,
        current = 1,
        end = 2
    };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens path with the flags; on failure returns FALSE and, when given, fills error.
    BOOL Open(LPCWSTR path, UINT flags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual void Flush();
    virtual void Close();
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(long long offset, UINT from);
    const CString& GetFilePath() const { return m_strPath; }

    // A file whose bytes lie in memory lends them to an archive, which then reads or writes them
    // in place instead of copying them through a buffer of its own. For reading pass room 0: the
    // bytes from the position to the end are lent. For writing, the file first grows to hold at
    // least room bytes from the position on, and all bytes from the position are lent. Returns
    // null (and lent 0) when the file keeps no bytes in memory; a file on disk does not.
    virtual BYTE* LendBytes(std::size_t room, std::size_t& lent);
    // Ends a lending: the position moves on by used bytes, and room grown for writing beyond
    // them is taken back, so the file holds exactly what was written.
    virtual void ReturnBytes(std::size_t used);
    // About bytes more are to be written from the position on: a file in memory makes room for
    // them at once, so that it is not moved again and again as it grows. Only a hint.
    virtual void ReserveRoom(std::size_t bytes);

protected:
    int m_fd = -1;
    CString m_strPath;
};

// A file held in memory: an archive over it reads or writes a byte buffer.
class PLATFORM_API CMemFile : public CFile
{
public:
    CMemFile() = default;
    CMemFile(const BYTE* data, std::size_t size) : m_data(data, data + size) {}
    explicit CMemFile(std::vector<BYTE> data) : m_data(std::move(data)) {}

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override {}
    void Close() override {}
    ULONGLONG GetLength() const override { return m_data.size(); }
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG Seek(long long offset, UINT from) override;

    BYTE* LendBytes(std::size_t room, std::size_t& lent) override;
    void ReturnBytes(std::size_t used) override;
    void ReserveRoom(std::size_t bytes) override;

    const std::vector<BYTE>& Data() const { return m_data; }

private:
    std::vector<BYTE> m_data;
    std::size_t m_pos = 0;
    // The length before the bytes now lent were grown for writing.
    std::size_t m_lengthBeforeLending = 0;
    // Bytes to be written, as ReserveRoom announced them, for the next lending.
    std::size_t m_announced = 0;
};
