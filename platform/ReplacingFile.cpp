#include "platform/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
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

bool SyncFolder(int folder)
{
    // The folder is held as a path descriptor, which cannot be synced.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

std::mutex g_foldersLock;
// Guarded by g_foldersLock: the confined folder (without its trailing "/"), the causes of the
// folders that could not be made, and the folders already rid of left temporary files.
std::string g_confined;
std::map<std::string, int> g_folderFailures;
std::set<std::pair<dev_t, ino_t>> g_cleanedFolders;
std::set<std::string> g_cleanedFolderPaths;

constexpr char kTemporaryMark[] = ".swhost-";
constexpr std::size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr std::size_t kRandomLength = 6;
constexpr char kRandomLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomSuffix()
{
    thread_local std::mt19937_64 random{std::random_device{}() ^ std::uint64_t(::getpid())};
    std::string text(kRandomLength, 'x');
    for (char& c : text)
        c = kRandomLetters[random() % (sizeof kRandomLetters - 1)];
    return text;
}

// ".NAME.swhost-XXXXXX", as OpenNamed and LinkTemporary make them.
bool IsTemporaryName(const std::string& name)
{
    const std::size_t tail = kTemporaryMarkLength + kRandomLength;
    if (name.size() < tail + 2 || name[0] != '.' ||
        name.compare(name.size() - tail, kTemporaryMarkLength, kTemporaryMark) != 0)
        return false;
    return std::all_of(name.end() - kRandomLength, name.end(),
                       [](char c) { return std::strchr(kRandomLetters, c) && c; });
}

std::string WhyFolderMissing(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_foldersLock);
    const auto it = g_folderFailures.find(folder);
    if (it == g_folderFailures.end())
        return {};
    return "cannot create the folder " + folder + ": " + CauseOf(it->second);
}

// The folder path opened as a path descriptor for the *at calls, or -1 with the errno value and
// a cause that names the folder. Below the confined folder each step is taken from the one above
// without following a link.
int OpenFolder(const std::string& folder, int& error, std::string& cause)
{
    std::string root;
    {
        std::lock_guard<std::mutex> lock(g_foldersLock);
        root = g_confined;
    }
    const bool confined =
        !root.empty() &&
        (folder == root ||
         (folder.size() > root.size() && folder.rfind(root, 0) == 0 && folder[root.size()] == '/'));
    int fd = ::open(confined ? root.c_str() : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        cause = error == ENOENT ? WhyFolderMissing(confined ? root : folder) : std::string();
        return -1;
    }
    if (!confined)
        return fd;
    std::string reached = root;
    for (std::size_t start = root.size(); start < folder.size();)
    {
        const std::size_t end = std::min(folder.find('/', start + 1), folder.size());
        const std::string name = folder.substr(start + 1, end - start - 1);
        start = end;
        if (name.empty() || name == ".")
            continue;
        reached += "/" + name;
        const int next = name == ".." ? -1
                                      : ::openat(fd, name.c_str(),
                                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = name == ".." ? EXDEV : errno;
        struct stat st
        {
        };
        const bool link = next < 0 && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(st.st_mode);
        ::close(fd);
        if (next < 0)
        {
            if (link)
            {
                error = ELOOP;
                cause = reached + " is a link to a folder; nothing is written through it";
            }
            else if (error == EXDEV)
                cause = reached + " leads out of " + root;
            else if (error == ENOENT)
                cause = WhyFolderMissing(reached);
            return -1;
        }
        fd = next;
    }
    return fd;
}

// Removes the left temporary files of the folder open as folder, once a process.
void RemoveLeftovers(int folder)
{
    struct stat self
    {
    };
    if (::fstat(folder, &self) != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_foldersLock);
        if (!g_cleanedFolders.insert({self.st_dev, self.st_ino}).second)
            return;
    }
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir)
    {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name))
            continue;
        const int fd =
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held
        {
        }, named{};
        // A living writer holds its file's lock until the file has its final name.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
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
    int error = 0;
    std::string cause;
    const int folder = OpenFolder(FolderOf(path), error, cause);
    if (folder < 0)
        return -1;
    const int fd =
        ::openat(folder, NameOf(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    ::close(folder);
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
    if (m_folder >= 0)
        ::close(m_folder);
}

bool CReplacingFile::Fail(int error, const std::string& cause)
{
    const bool first = m_error == 0;
    Discard();
    if (first)
    {
        m_error = error;
        const std::string text = cause.empty() ? CauseOf(error) : cause;
        m_errorText = "cannot write " + m_target + ": " + text;
        ReportFailedWrite(m_target, text);
    }
    return false;
}

bool CReplacingFile::Open()
{
    if (m_fd >= 0 || m_committed || m_error)
        return m_fd >= 0;
    m_name = NameOf(m_target);
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Fail(EISDIR);
    int error = 0;
    std::string cause;
    m_folder = OpenFolder(FolderOf(m_target), error, cause);
    if (m_folder < 0)
        return Fail(error, cause);
    RemoveLeftovers(m_folder);
    if (UnnamedFilesWork())
    {
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
    }
    return OpenNamed();
}

bool CReplacingFile::TakeTemporaryName(const std::function<bool(const std::string&)>& take)
{
    // A hidden name in the target's own folder, so that the rename never crosses file systems;
    // the name is shortened so that the temporary name stays within the file system's limit.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = "." + m_name.substr(0, 200) + kTemporaryMark + RandomSuffix();
        if (take(name))
        {
            m_temporaryName = name;
            m_temporary = FolderOf(m_target) + "/" + name;
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool CReplacingFile::OpenNamed()
{
    return TakeTemporaryName(
        [&](const std::string& name)
        {
            m_fd = ::openat(m_folder, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            // Locked at once: a writer into the folder takes an unlocked one for a left one.
            if (m_fd >= 0)
                ::flock(m_fd, LOCK_EX);
            return m_fd >= 0;
        });
}

bool CReplacingFile::LinkTemporary()
{
    // Locked before it has a name, so that no other writer can take it for a left one.
    ::flock(m_fd, LOCK_EX);
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    return TakeTemporaryName(
        [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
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
    struct stat old
    {
    };
    mode_t mode = ModeForNewFiles();
    const bool exists = ::fstatat(m_folder, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return Fail(EISDIR);
    if (exists && S_ISREG(old.st_mode))
    {
        mode = old.st_mode & 0777;
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)!::fchown(m_fd, old.st_uid, old.st_gid);
    }
    if (::fchmod(m_fd, mode) != 0)
        return Fail(errno);
    if (durable && ::fsync(m_fd) != 0 && errno != EINVAL)
        return Fail(errno);
    bool placed = false;
    if (m_temporaryName.empty())
    {
        // A new name takes the file at once: the folder changes once, as for a plain create.
        if (!exists || noReplace)
        {
            const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
            placed =
                ::linkat(AT_FDCWD, self.c_str(), m_folder, m_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            // A name taken since the check is replaced like any other, unless it is to be kept.
            if (!placed && (errno != EEXIST || noReplace))
                return Fail(errno);
        }
        if (!placed && !LinkTemporary())
            return false;
    }
    if (!placed && noReplace)
    {
        // link(2) fails on an existing name of any kind, a dangling link included.
        if (::linkat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str(), 0) != 0)
            return Fail(errno);
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    }
    else if (!placed &&
             ::renameat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str()) != 0)
        return Fail(errno);
    m_committed = true;
    m_temporaryName.clear();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
    {
        m_committed = false;
        return Fail(errno);
    }
    return !durable || SyncTargetFolder();
}

bool CReplacingFile::SyncTargetFolder()
{
    if (SyncFolder(m_folder))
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
    if (!m_temporaryName.empty() && !m_committed)
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    m_temporaryName.clear();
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
    if (FileHoldsBytes(path, data, size))
    {
        RemoveLeftTemporaryFiles(FolderOf(path));
        return true;
    }
    return WriteFileReplacing(path, data, size, false, error);
}

void SetConfinedFolder(const std::string& folder)
{
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::lock_guard<std::mutex> lock(g_foldersLock);
    g_confined = root;
}

bool MakeFolder(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    int error = 0;
    std::string cause;
    const int parent = OpenFolder(FolderOf(folder), error, cause);
    if (parent >= 0)
    {
        error = ::mkdirat(parent, NameOf(folder).c_str(), 0777) == 0 ? 0 : errno;
        ::close(parent);
    }
    std::lock_guard<std::mutex> lock(g_foldersLock);
    // A folder missing because one above it is missing is reported by that one.
    if (error != 0 && error != EEXIST && error != ENOENT && !(parent < 0 && error == ELOOP))
        g_folderFailures[folder] = error;
    else if (error == 0)
        g_folderFailures.erase(folder);
    return error == 0;
}

void RemoveLeftTemporaryFiles(const std::string& folder)
{
    {
        std::lock_guard<std::mutex> lock(g_foldersLock);
        if (!g_cleanedFolderPaths.insert(folder).second)
            return;
    }
    int error = 0;
    std::string cause;
    const int fd = OpenFolder(folder, error, cause);
    if (fd < 0)
        return;
    RemoveLeftovers(fd);
    ::close(fd);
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
