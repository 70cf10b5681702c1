#pragma once

#include <cstddef>
#include <string>

#include "platform/Types.h"

// A file opened for reading only when it is a regular file. Folders, FIFOs, devices and sockets
// are refused before a byte is read, so that an endless or blocking file never reaches a reader
// and a reader can size its buffer by the file's size.
class CRegularFile
{
public:
    CRegularFile() = default;
    CRegularFile(const CRegularFile&) = delete;
    CRegularFile& operator=(const CRegularFile&) = delete;
    ~CRegularFile();

    // False, and why (without the path), when the file cannot be opened or is no regular file.
    bool Open(const std::string& path, std::string& why);
    // The size the file had when it was opened.
    ULONGLONG GetSize() const { return m_size; }
    // Reads up to count bytes into buffer, fewer only at the end of the file; false, and why,
    // when reading fails.
    bool Read(void* buffer, std::size_t count, std::size_t& read, std::string& why);

private:
    int m_fd = -1;
    ULONGLONG m_size = 0;
};
