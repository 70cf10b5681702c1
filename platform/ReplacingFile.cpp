#include "platform/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
std::string CauseOf(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// The mode a newly created file gets from open(2) with 0666. Read once: the umask can only be
// read by setting it, which is not safe once other threads create files.
mode_t ModeForNewFiles()
{
    static const mode_t mode = []
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0)
                return mode_t(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Whether a file opened with O_TMPFILE can be given its name: linkat needs its descriptor's
// entry in /proc (naming it by descriptor alone takes a privilege).
bool UnnamedFilesWork()
{
    static const bool work = ::access("/proc/self/fd", X_OK) == 0;
    return work;
}

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on a read error.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    std::size_t have = 0;
    while (have < size)
    {
        const ssize_t n = ::pread(fd, buffer + have, size - have, offset + off_t(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    return ssize_t(have);
}

// The target opened for comparing when it is a regular file of the expected size, else -1. Not
// following a link: a link at a published name is always replaced. Not blocking: a pipe put there
// must not hold the publish.
int OpenForComparing(const std::string& path, off_t expectedSize)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != expectedSize)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Chunks read with pread, not mapped: a file that another process cuts short while it is being
// compared would end a mapping's reader with SIGBUS.
constexpr std::size_t kCompareChunk = 1 << 16;
// Files that differ mostly differ at once (a header, a time stamp), so the first read is small:
// a changed site then costs a page of reading per file, not a chunk.
constexpr std::size_t kFirstCompareChunk = 1 << 12;

std::size_t CompareChunkAt(std::size_t at)
{
    return at == 0 ? kFirstCompareChunk : kCompareChunk;
}

std::mutex g_failedWritesLock;
std::vector<FailedWrite> g_failedWrites;
} // namespace

CReplacingFile::CReplacingFile(std::string target) : m_target(std::move(target)) {}

CReplacingFile::~CReplacingFile()
{
    if (!m_committed)
        Discard();
}

bool CReplacingFile::Fail(int error)
{
    const bool first = m_error == 0;
    Discard();
    if (first)
    {
        m_error = error;
        m_errorText = "cannot write " + m_target + ": " + CauseOf(error);
        ReportFailedWrite(m_target, CauseOf(error));
    }
    return false;
}

bool CReplacingFile::Open()
{
    if (m_fd >= 0 || m_committed || m_error)
        return m_fd >= 0;
    const std::string name = NameOf(m_target);
    if (name.empty() || name == "." || name == "..")
        return Fail(EISDIR);
    // A file that takes a new name is written without one and linked in when complete: the
    // folder then changes once, as for a plain create, instead of once for a temporary name and
    // twice more for renaming it. What replaces a file takes a temporary name, as the rename
    // that replaces needs one.
    struct stat existing
    {
    };
    if (UnnamedFilesWork() && ::lstat(m_target.c_str(), &existing) != 0 && errno == ENOENT)
    {
        m_fd = ::open(FolderOf(m_target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
    }
    return OpenNamed();
}

bool CReplacingFile::OpenNamed()
{
    // A hidden name in the target's own folder, so that the rename never crosses file systems;
    // the name is shortened so that the temporary name stays within the file system's limit.
    std::string pattern = FolderOf(m_target) + "/." + NameOf(m_target).substr(0, 200) + ".XXXXXX";
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    m_temporary = pattern;
    return true;
}

bool CReplacingFile::LinkUnnamed(bool durable, bool noReplace)
{
    if (durable && ::fsync(m_fd) != 0 && errno != EINVAL)
        return Fail(errno);
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return Fail(errno);
        return true;
    }
    if (errno == EEXIST && noReplace)
        return Fail(EEXIST);
    // Something took the name since Open, or the file cannot be linked in: its bytes move to a
    // named temporary file, which then replaces the target as any other would.
    const int unnamed = m_fd;
    m_fd = -1;
    const bool moved = OpenNamed() && ::lseek(unnamed, 0, SEEK_SET) == 0 && CopyFrom(unnamed);
    ::close(unnamed);
    return moved;
}

bool CReplacingFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    if (!WriteAll(m_fd, static_cast<const char*>(data), size))
        return Fail(errno);
    return true;
}

bool CReplacingFile::CopyFrom(int sourceFd)
{
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    for (;;)
    {
        const ssize_t n = ::copy_file_range(sourceFd, nullptr, m_fd, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return Fail(errno);
    }
    static thread_local char buffer[1 << 17];
    for (;;)
    {
        const ssize_t n = ::read(sourceFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            return true;
        if (!WriteAll(m_fd, buffer, std::size_t(n)))
            return Fail(errno);
    }
}

bool CReplacingFile::Commit(bool durable, bool noReplace)
{
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    if (m_temporary.empty())
    {
        if (!LinkUnnamed(durable, noReplace))
            return false;
        if (m_fd < 0)
        {
            m_committed = true;
            return !durable || SyncTargetFolder();
        }
    }
    struct stat old
    {
    };
    mode_t mode = ModeForNewFiles();
    if (::lstat(m_target.c_str(), &old) == 0)
    {
        if (S_ISDIR(old.st_mode))
            return Fail(EISDIR);
        if (S_ISREG(old.st_mode))
        {
            mode = old.st_mode & 0777;
            if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
                (void)!::fchown(m_fd, old.st_uid, old.st_gid);
        }
    }
    if (::fchmod(m_fd, mode) != 0)
        return Fail(errno);
    if (durable && ::fsync(m_fd) != 0 && errno != EINVAL)
        return Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail(errno);
    if (noReplace)
    {
        // link(2) fails on an existing name of any kind, a dangling link included.
        if (::link(m_temporary.c_str(), m_target.c_str()) != 0)
            return Fail(errno);
        ::unlink(m_temporary.c_str());
    }
    else if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail(errno);
    m_committed = true;
    return !durable || SyncTargetFolder();
}

bool CReplacingFile::SyncTargetFolder()
{
    if (SyncFolder(FolderOf(m_target)))
        return true;
    // The new file is in place; only its durability is in doubt.
    m_error = errno;
    m_errorText = "cannot write " + m_target + ": " + CauseOf(m_error);
    ReportFailedWrite(m_target, CauseOf(m_error));
    return false;
}

void CReplacingFile::Discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty() && !m_committed)
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size, bool durable,
                        std::string* error)
{
    CReplacingFile file(path);
    const bool ok = file.Open() && file.Write(data, size) && file.Commit(durable);
    if (!ok && error)
        *error = file.ErrorText();
    return ok;
}

bool FileHoldsBytes(const std::string& path, const void* data, std::size_t size)
{
    if (size > std::size_t(std::numeric_limits<off_t>::max()))
        return false;
    const int fd = OpenForComparing(path, off_t(size));
    if (fd < 0)
        return false;
    static thread_local char buffer[kCompareChunk];
    const char* bytes = static_cast<const char*>(data);
    bool same = true;
    for (std::size_t at = 0; same && at < size; at += CompareChunkAt(at))
    {
        const std::size_t want = std::min(CompareChunkAt(at), size - at);
        same = ReadAt(fd, buffer, want, off_t(at)) == ssize_t(want) &&
               std::memcmp(buffer, bytes + at, want) == 0;
    }
    // One more byte would mean the file grew while it was read.
    char extra;
    same = same && ReadAt(fd, &extra, 1, off_t(size)) == 0;
    ::close(fd);
    return same;
}

bool FileHoldsBytesOf(const std::string& path, int sourceFd)
{
    struct stat source
    {
    };
    if (::fstat(sourceFd, &source) != 0 || !S_ISREG(source.st_mode))
        return false;
    const int fd = OpenForComparing(path, source.st_size);
    if (fd < 0)
        return false;
    static thread_local char ours[kCompareChunk], theirs[kCompareChunk];
    bool same = true;
    for (off_t at = 0;; at += off_t(CompareChunkAt(std::size_t(at))))
    {
        const std::size_t want = CompareChunkAt(std::size_t(at));
        const ssize_t a = ReadAt(sourceFd, ours, want, at);
        const ssize_t b = ReadAt(fd, theirs, want, at);
        if (a < 0 || a != b || std::memcmp(ours, theirs, std::size_t(a)) != 0)
        {
            same = false;
            break;
        }
        if (std::size_t(a) < want)
            break;
    }
    ::close(fd);
    return same;
}

bool WriteFileIfChanged(const std::string& path, const void* data, std::size_t size,
                        std::string* error)
{
    return FileHoldsBytes(path, data, size) || WriteFileReplacing(path, data, size, false, error);
}

void ReportFailedWrite(const std::string& path, const std::string& cause)
{
    std::lock_guard<std::mutex> lock(g_failedWritesLock);
    g_failedWrites.push_back({path, cause});
}

std::vector<FailedWrite> TakeFailedWrites()
{
    std::lock_guard<std::mutex> lock(g_failedWritesLock);
    return std::exchange(g_failedWrites, {});
}
} // namespace platform
