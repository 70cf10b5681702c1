#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/ReplacingFile.h"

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
    // A source that cannot be read is the caller's to report (the host names missing images);
    // only what fails on the way to the target is recorded as a failed write.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FALSE;
    struct stat st
    {
    };
    struct stat existing
    {
    };
    const bool targetExists = ::lstat(to.c_str(), &existing) == 0;
    // A target that is the source itself (the same path or a hard link) is already in place, and
    // one that must not be replaced is not written at all.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || (targetExists && failIfExists) ||
        (targetExists && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino))
    {
        ::close(in);
        return FALSE;
    }
    CReplacingFile copy(to);
    const bool ok = copy.Open() && copy.CopyFrom(in) && copy.Commit(false, failIfExists != FALSE);
    ::close(in);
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
