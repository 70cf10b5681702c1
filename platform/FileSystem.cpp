#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
bool CopyWithReadWrite(int in, int out)
{
    static thread_local char buf[1 << 17];
    for (;;)
    {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        ssize_t done = 0;
        while (done < n)
        {
            const ssize_t w = ::write(out, buf + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
    }
}
} // namespace

namespace
{
platform::CopyFileHandler& Handler()
{
    static platform::CopyFileHandler handler;
    return handler;
}
} // namespace

BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists)
{
    if (const platform::CopyFileHandler& handler = Handler())
        return handler(source, target, failIfExists);
    return platform::CopyFileAsIs(source, target, failIfExists);
}

namespace platform
{
void SetCopyFileHandler(CopyFileHandler handler)
{
    Handler() = std::move(handler);
}

BOOL CopyFileAsIs(LPCWSTR source, LPCWSTR target, BOOL failIfExists)
{
    const std::string from = CString(source).ToUtf8();
    const std::string to = CString(target).ToUtf8();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FALSE;
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(in);
        return FALSE;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                           st.st_mode & 0777);
    if (out < 0)
    {
        ::close(in);
        return FALSE;
    }
    // The target is emptied only once it is known not to be the source itself (the same path, a
    // link or a hard link), which truncating would destroy.
    struct stat existing
    {
    };
    if (::fstat(out, &existing) != 0 ||
        (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) || ::ftruncate(out, 0) != 0)
    {
        ::close(out);
        ::close(in);
        return FALSE;
    }
    bool ok = true;
    off_t left = st.st_size;
    bool fallback = false;
    while (left > 0)
    {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(left), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
        {
            fallback = true;
            break;
        }
        if (n <= 0)
        {
            // The source shrank or the copy failed; plain reads finish what remains.
            fallback = n == 0;
            ok = n == 0;
            break;
        }
        left -= n;
    }
    if (ok && fallback)
        ok = CopyWithReadWrite(in, out);
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    return ok ? TRUE : FALSE;
}
} // namespace platform

BOOL CreateDirectoryW(LPCWSTR path, void*)
{
    return ::mkdir(CString(path).ToUtf8().c_str(), 0777) == 0 ? TRUE : FALSE;
}

namespace platform
{
bool FileExists(const CString& path)
{
    struct stat st
    {
    };
    return ::stat(path.ToUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const CString& path)
{
    struct stat st
    {
    };
    return ::stat(path.ToUtf8().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace platform
