/*
 * Opens a path read-only, accepts it only if it is a regular file, and then reads it in sequence.
 * Open has to succeed before Read, since both work on the one stored descriptor.
 */
#include "host/project/CRegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}
} // namespace

CRegularFile::~CRegularFile()
{
    // Open leaves the descriptor set when it refuses a folder or device, so that case is closed
    // here too.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CRegularFile::Open(const std::string& path, std::string& why)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before its kind could be seen.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
    {
        why = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    struct stat st
    {
    };
    // Asking the descriptor, not the path, ties the kind and size to the very file that Read uses.
    if (::fstat(m_fd, &st) != 0)
    {
        why = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        why = std::string("it is ") + KindOf(st.st_mode) + ", not a file";
        return false;
    }
    // A regular file never blocks; the flag is cleared so that reads behave as usual anyway.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_size = ULONGLONG(st.st_size);
    return true;
}

bool CRegularFile::Read(void* buffer, std::size_t count, std::size_t& read, std::string& why)
{
    read = 0;
    char* to = static_cast<char*>(buffer);
    // One call may return fewer bytes than asked, so the loop continues from what has arrived.
    while (read < count)
    {
        const ssize_t n = ::read(m_fd, to + read, count - read);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            why = std::string("cannot read it: ") + std::strerror(errno);
            return false;
        }
        // End of file is no failure: asking for 20 bytes with 12 left gives true and read = 12, so
        // callers must compare the count.
        if (n == 0)
            break;
        read += std::size_t(n);
    }
    return true;
}
