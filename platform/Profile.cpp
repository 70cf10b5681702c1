#include "platform/Profile.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The reader follows these rules of the system's GetPrivateProfileString, because lightbox
// packages are written for it:
// - a line ends at CR, at LF or at CR LF, in any mix within one file (files saved by old
//   editors end their lines with CR alone);
// - section and key names match ignoring letter case and the blanks around them;
// - the value is the rest of the line after the first "=", without blanks at either end, and
//   one pair of matching double or single quotes around it is removed;
// - only the first section of a name is read;
// - the value is cut to size - 1 characters and always terminated; the count returned leaves
//   the terminator out;
// - a missing file, section or key gives the default, whose trailing blanks are removed;
// - the file read last stays in memory and is read again only when it changed (another path,
//   size, modification or change time, or file), so that a caller asking for many values, or
//   for the same value many times, does not parse the file every time.
// It leaves out what nothing here asks for: a null section or key listing the sections or keys,
// a bare file name looked up in the system folder, the registry mapping of INI files, and files
// in an 8-bit code page (files are UTF-8, with or without a byte-order mark, or UTF-16LE with
// one).
namespace
{
using platform::EqualsNoCase;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string_view Trimmed(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

CString DecodeIniFile(std::string_view bytes)
{
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE)
    {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        return CString(std::move(text));
    }
    if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xEF && std::uint8_t(bytes[1]) == 0xBB &&
        std::uint8_t(bytes[2]) == 0xBF)
        bytes.remove_prefix(3);
    return CString::FromUtf8(bytes);
}

std::optional<std::u16string_view> FindValue(std::u16string_view all, std::u16string_view section,
                                             std::u16string_view key)
{
    const std::u16string_view wantedSection = Trimmed(section);
    const std::u16string_view wantedKey = Trimmed(key);
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t pos = 0;
    while (pos <= all.size())
    {
        std::size_t end = all.find_first_of(u"\r\n", pos);
        if (end == std::u16string_view::npos)
            end = all.size();
        const std::u16string_view line = Trimmed(all.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == u';')
            continue;
        if (line.front() == u'[')
        {
            // Only the first section of a name is read, as the system's reader does.
            if (inSection)
                return std::nullopt;
            const std::size_t close = line.find(u']');
            const std::u16string_view name =
                Trimmed(line.substr(1, close == line.npos ? line.npos : close - 1));
            inSection = !sectionSeen && EqualsNoCase(name, wantedSection);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t eq = line.find(u'=');
        const std::u16string_view name = Trimmed(line.substr(0, eq));
        if (!EqualsNoCase(name, wantedKey))
            continue;
        if (eq == line.npos)
            return std::u16string_view();
        std::u16string_view value = Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// What tells one state of a file from another without reading it. The change time moves with
// every write, rename or change of the times, and cannot be set back, so a file rewritten with
// its old size and modification time still differs.
struct CFileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit CFileStamp(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim),
          changed(st.st_ctim)
    {
    }
    CFileStamp() = default;

    friend bool operator==(const CFileStamp& a, const CFileStamp& b)
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec &&
               a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
               a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

// File times advance in clock ticks (two seconds on some file systems), so a file written twice
// within one tick at the same size keeps its stamp. A file changed this recently is therefore
// read again at every call until its stamp is older than any tick.
constexpr time_t kRacySeconds = 2;

std::time_t SystemClock()
{
    return std::time(nullptr);
}
platform::IniClock g_clock = SystemClock;

bool IsSettled(const CFileStamp& stamp)
{
    const time_t newest = std::max(stamp.modified.tv_sec, stamp.changed.tv_sec);
    return newest + kRacySeconds < g_clock();
}

struct CCachedIniFile
{
    bool valid = false;
    bool settled = false;
    CString name;
    std::string path;
    CFileStamp stamp;
    CString text;
};

std::mutex g_cacheLock;
CCachedIniFile g_cache;

// Only a regular file counts: a folder or a device of that name reads as a missing file.
bool ReadRegularFile(const std::string& path, std::string& bytes, CFileStamp& stamp)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok)
    {
        stamp = CFileStamp(st);
        if (st.st_size > 0)
            bytes.reserve(std::size_t(st.st_size));
    }
    char buf[16384];
    while (ok)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    return ok;
}

// The text of the file, from memory when the file is the one read last and has not changed
// since; null when the file cannot be read. Called with the cache's lock held.
const CString* CurrentText(LPCWSTR fileName)
{
    if (!g_cache.valid || g_cache.name.View() != std::u16string_view(fileName))
    {
        g_cache.valid = false;
        g_cache.name = CString(fileName);
        g_cache.path = g_cache.name.ToUtf8();
    }
    else if (g_cache.settled)
    {
        struct stat st
        {
        };
        if (::stat(g_cache.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            CFileStamp(st) == g_cache.stamp)
            return &g_cache.text;
    }
    g_cache.valid = false;
    std::string bytes;
    CFileStamp stamp;
    if (!ReadRegularFile(g_cache.path, bytes, stamp))
        return nullptr;
    g_cache.text = DecodeIniFile(bytes);
    g_cache.stamp = stamp;
    g_cache.settled = IsSettled(stamp);
    g_cache.valid = true;
    return &g_cache.text;
}

std::u16string_view WithoutTrailingBlanks(std::u16string_view s)
{
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}
} // namespace

namespace platform
{
IniClock SetIniClock(IniClock clock)
{
    const std::lock_guard lock(g_cacheLock);
    const IniClock previous = g_clock;
    g_clock = clock ? clock : SystemClock;
    return previous;
}

std::optional<CString> FindIniValue(std::string_view fileBytes, std::u16string_view section,
                                    std::u16string_view key)
{
    const CString text = DecodeIniFile(fileBytes);
    if (const auto value = FindValue(text.View(), section, key))
        return CString(*value);
    return std::nullopt;
}
} // namespace platform

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    auto put = [&](std::u16string_view value)
    {
        const DWORD n = DWORD(std::min<std::size_t>(value.size(), size - 1));
        std::copy_n(value.data(), n, buffer);
        buffer[n] = 0;
        return n;
    };
    if (section && key && fileName)
    {
        const std::lock_guard lock(g_cacheLock);
        if (const CString* text = CurrentText(fileName))
            if (const auto value = FindValue(text->View(), section, key))
                return put(*value);
    }
    return put(WithoutTrailingBlanks(defaultValue ? defaultValue : u""));
}
