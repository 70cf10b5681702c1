#include "platform/FileSystem.h"

#include <algorithm>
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
    // A copy already holding the source's bytes stays: publishing a site again then writes only
    // what changed. Only a regular file qualifies; a link there is replaced as always.
    if (targetExists && S_ISREG(existing.st_mode) && existing.st_size == st.st_size &&
        FileHoldsBytesOf(to, in))
    {
        ::close(in);
        const std::size_t slash = to.rfind('/');
        RemoveLeftTemporaryFiles(
            slash == std::string::npos ? "." : to.substr(0, std::max<std::size_t>(slash, 1)));
        return TRUE;
    }
    CReplacingFile copy(to);
    const bool ok = copy.Open() && copy.CopyFrom(in) && copy.Commit(false, failIfExists != FALSE);
    ::close(in);
    return ok ? TRUE : FALSE;
}
} // namespace platform

BOOL CreateDirectoryW(LPCWSTR path, void*)
{
    return platform::MakeFolder(CString(path).ToUtf8()) ? TRUE : FALSE;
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

const char* WhyNotInsideFolder(std::u16string_view relative)
{
    if (relative.empty())
        return nullptr;
    if (relative[0] == u'/' || relative[0] == u'\\')
        return "it begins with a separator";
    const char16_t first = char16_t(relative[0] | 0x20);
    if (relative.size() >= 2 && relative[1] == u':' && first >= u'a' && first <= u'z')
        return "it begins with a drive";
    for (std::size_t start = 0;;)
    {
        const std::size_t end = std::min(relative.find_first_of(u"/\\", start), relative.size());
        const std::u16string_view name = relative.substr(start, end - start);
        if (name.empty())
            return "it has an empty segment";
        if (name == u"." || name == u"..")
            return name.size() == 1 ? "it has a \".\" segment" : "it has a \"..\" segment";
        if (name.find(u'\0') != name.npos)
            return "it holds a NUL character";
        if (end == relative.size())
            return nullptr;
        start = end + 1;
    }
}
} // namespace platform
