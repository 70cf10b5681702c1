/*
 * Moves bytes to and from either a system descriptor or a vector in memory, behind one set of
 * virtual calls. The disk side loops over the system calls and turns their failures into file
 * exceptions carrying errno and the path. The memory side also lends its bytes: LendBytes hands
 * out a pointer from the position on, the borrower fills or reads it, and ReturnBytes then moves
 * the position and trims the growth. Those two calls must pair up, with nothing that resizes the
 * vector in between, or the pointer dangles.
 */
#include "platform/CFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

CFile::~CFile()
{
    // Closes the descriptor directly because Close can throw, which a destructor must not do.
    if (m_fd >= 0)
        ::close(m_fd);
}

BOOL CFile::Open(LPCWSTR path, UINT flags, CFileException* error)
{
    Close();
    // Stored before opening, so that a failure reports the path that was tried.
    m_strPath = path;
    int oflags = O_CLOEXEC;
    if (flags & modeReadWrite)
        oflags |= O_RDWR;
    else if (flags & modeWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    // modeCreate alone empties an existing file; modeNoTruncate counts only together with it.
    if (flags & modeCreate)
    {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    m_fd = ::open(m_strPath.ToUtf8().c_str(), oflags, 0666);
    if (m_fd < 0)
    {
        if (error)
            *error = CFileException(errno == ENOENT ? CFileException::fileNotFound
                                                    : CFileException::accessDenied,
                                    errno, m_strPath);
        return FALSE;
    }
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    auto* p = static_cast<char*>(buffer);
    UINT done = 0;
    // The system may deliver less than asked, so the loop goes on until count is reached or a read
    // gives 0, the end of file. A call interrupted by a signal is repeated.
    while (done < count)
    {
        const ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            AfxThrowFileException(CFileException::genericException, errno, m_strPath);
        if (n == 0)
            break;
        done += UINT(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    const auto* p = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            AfxThrowFileException(errno == ENOSPC ? CFileException::diskFull
                                                  : CFileException::genericException,
                                  errno, m_strPath);
        done += UINT(n);
    }
}

void CFile::Flush()
{
    // EINVAL comes from descriptors that cannot be synced, such as pipes, and is not taken as an
    // error.
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
        AfxThrowFileException(CFileException::genericException, errno, m_strPath);
}

void CFile::Close()
{
    if (m_fd >= 0)
    {
        const int fd = m_fd;
        // Cleared before the close, so that after a throw the object counts as closed and the
        // destructor does not close the same number again.
        m_fd = -1;
        if (::close(fd) != 0)
            AfxThrowFileException(CFileException::genericException, errno, m_strPath);
    }
}

ULONGLONG CFile::GetLength() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return ULONGLONG(st.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = m_fd < 0 ? -1 : ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : ULONGLONG(pos);
}

ULONGLONG CFile::Seek(long long offset, UINT from)
{
    const int whence = from == begin ? SEEK_SET : (from == current ? SEEK_CUR : SEEK_END);
    const off_t pos = ::lseek(m_fd, offset, whence);
    if (pos < 0)
        AfxThrowFileException(CFileException::genericException, errno, m_strPath);
    return ULONGLONG(pos);
}

BYTE* CFile::LendBytes(std::size_t, std::size_t& lent)
{
    lent = 0;
    return nullptr;
}

void CFile::ReturnBytes(std::size_t) {}

void CFile::ReserveRoom(std::size_t) {}

BYTE* CMemFile::LendBytes(std::size_t room, std::size_t& lent)
{
    m_lengthBeforeLending = m_data.size();
    // Growing takes the room announced by ReserveRoom at once, so that a record stored into a
    // new file is cleared and lent in one piece, not window by window.
    room = std::max(room, std::exchange(m_announced, 0));
    // Compared by subtraction, which cannot wrap because m_pos never exceeds the size.
    if (room > m_data.size() - m_pos)
        m_data.resize(m_pos + room);
    lent = m_data.size() - m_pos;
    return m_data.data() + m_pos;
}

void CMemFile::ReturnBytes(std::size_t used)
{
    m_pos = std::min(m_pos + used, m_data.size());
    // With 10 bytes, position 10 and 4 used, the grown vector shrinks to 14. With position 2 and 3
    // used it shrinks to 10, keeping the old tail.
    if (m_data.size() > m_lengthBeforeLending)
        m_data.resize(std::max(m_lengthBeforeLending, m_pos));
    m_lengthBeforeLending = m_data.size();
}

void CMemFile::ReserveRoom(std::size_t bytes)
{
    if (bytes > m_data.max_size() - m_pos)
        return;
    try
    {
        m_data.reserve(m_pos + bytes);
        // Set only once the reserve has succeeded, so a failed hint does not enlarge the next
        // lending.
        m_announced = bytes;
    }
    catch (const std::bad_alloc&)
    {
        // A hint that cannot be had leaves the file to grow as it is written.
    }
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_pos);
    if (n)
        std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    const auto* bytes = static_cast<const BYTE*>(buffer);
    // The part that overwrites existing bytes; the rest is appended. With size 10, position 8 and
    // count 5, 2 bytes are replaced and 3 added, leaving position and size at 13.
    const std::size_t overlap = std::min<std::size_t>(count, m_data.size() - m_pos);
    if (overlap)
        std::memcpy(m_data.data() + m_pos, bytes, overlap);
    // Appended bytes are copied in once, without clearing the new room first.
    if (overlap < count)
        m_data.insert(m_data.end(), bytes + overlap, bytes + count);
    m_pos += count;
}

ULONGLONG CMemFile::Seek(long long offset, UINT from)
{
    long long base =
        from == begin ? 0 : (from == current ? (long long)m_pos : (long long)m_data.size());
    // Unlike on disk, a seek beyond either end stops there, which keeps m_pos within the data as
    // the other methods' subtractions require.
    long long pos = std::clamp<long long>(base + offset, 0, (long long)m_data.size());
    m_pos = std::size_t(pos);
    return m_pos;
}
