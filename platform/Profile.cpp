#include "platform/Profile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

// Only a regular file counts: a folder or a device of that name reads as a missing file.
bool ReadRegularFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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
} // namespace

namespace platform
{
std::optional<CString> FindIniValue(std::string_view fileBytes, std::u16string_view section,
                                    std::u16string_view key)
{
    const CString text = DecodeIniFile(fileBytes);
    const std::u16string_view all = text.View();
    const std::u16string_view wantedSection = Trimmed(section);
    const std::u16string_view wantedKey = Trimmed(key);
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t pos = 0;
    while (pos <= all.size())
    {
        std::size_t end = all.find(u'\n', pos);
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
            return CString();
        std::u16string_view value = Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return CString(value);
    }
    return std::nullopt;
}
} // namespace platform

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    CString value(defaultValue ? defaultValue : u"");
    if (section && key && fileName)
    {
        std::string bytes;
        if (ReadRegularFile(CString(fileName).ToUtf8(), bytes))
            if (auto found = platform::FindIniValue(bytes, section, key))
                value = *found;
    }
    const DWORD n = std::min<DWORD>(DWORD(value.GetLength()), size - 1);
    std::copy_n(value.GetString(), n, buffer);
    buffer[n] = 0;
    return n;
}
