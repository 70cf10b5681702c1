/*
 * Keeps the stamps of published images as a text file: a header line, then one line per entry of
 * fifteen tab-separated fields, the key first. Save and Load must agree on that order, so a change
 * to one needs the same change in the other. Escaping keeps tabs and line ends out of the two text
 * fields, which makes splitting by line and tab exact. Find looks up what Load or Set put in the
 * map.
 */
#include "host/webimage/CImageRecord.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ReplacingFile.h"

namespace
{
const char kHeader[] = "swhost web images 2";
// A record this large is no record of ours; reading it would only cost memory. Each copy takes a
// line of about its two paths, so 100,000 pictures of five copies each kept in a deep folder
// already come to 100 MB; the bound leaves room for ten times that.
constexpr std::streamoff kMaxRecord = std::streamoff(1) << 30;

// Paths may hold any byte but NUL; tabs, line ends and the escape itself are written as %XX.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r')
        {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            // A tab, byte 0x09, becomes %09: the high four bits pick the first digit, the low four
            // the second. The percent sign becomes %25, so a path that already holds "%09" comes
            // back as it was.
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[static_cast<unsigned char>(c) & 15];
        }
        else
            out += c;
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // Parsing stops at the first character that is no hex digit, so "%4G" ends one short of
        // the expected end and is refused.
        if (ec != std::errc() || end != text.data() + i + 3)
            return false;
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

template <typename T> bool ParseNumber(const std::string& text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be the number: an empty field, "12x" or a value too large for T fails.
    return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t tab = line.find('\t', start);
        // With no tab left, tab is npos and substr takes the rest of the line, so n tabs give n +
        // 1 fields, empty ones included.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}
} // namespace

bool CImageRecord::Load(const std::string& path)
{
    m_entries.clear();
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    if (in.tellg() > kMaxRecord)
        return false;
    in.seekg(0);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    // Filled apart from m_entries, so that a bad line late in the file does not leave the earlier
    // entries behind.
    std::map<std::string, SImageStamp> entries;
    while (std::getline(in, line))
    {
        const std::vector<std::string> f = SplitTabs(line);
        std::string key;
        SImageStamp s;
        if (f.size() != 15 || !Unescape(f[0], key) || !Unescape(f[1], s.m_strSource) ||
            !ParseNumber(f[2], s.m_nSourceSize) || !ParseNumber(f[3], s.m_nSourceTime) ||
            !ParseNumber(f[4], s.m_nSourceChange) || !ParseNumber(f[5], s.m_nSourceDevice) ||
            !ParseNumber(f[6], s.m_nSourceInode) || !ParseNumber(f[7], s.m_nMaxEdge) ||
            !ParseNumber(f[8], s.m_nQuality) || !ParseNumber(f[9], s.m_nBoxWidth) ||
            !ParseNumber(f[10], s.m_nBoxHeight) || !ParseNumber(f[11], s.m_nCopySize) ||
            !ParseNumber(f[12], s.m_nCopyTime) || !ParseNumber(f[13], s.m_nWidth) ||
            !ParseNumber(f[14], s.m_nHeight))
            return false;
        entries[key] = s;
    }
    m_entries = std::move(entries);
    return true;
}

void CImageRecord::RemoveOld(const std::string& siteFolder)
{
    const std::string path = siteFolder + kOldFileName;
    struct stat st
    {
    };
    // lstat does not follow links, so a symbolic link of that name is left alone, as is the file
    // it points to.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Any version's header: "swhost web images N".
    if (std::getline(in, line) && line.rfind("swhost web images ", 0) == 0)
        ::unlink(path.c_str());
}

bool CImageRecord::Save(const std::string& path) const
{
    std::ostringstream out;
    out << kHeader << '\n';
    for (const auto& [key, s] : m_entries)
        out << Escape(key) << '\t' << Escape(s.m_strSource) << '\t' << s.m_nSourceSize << '\t'
            << s.m_nSourceTime << '\t' << s.m_nSourceChange << '\t' << s.m_nSourceDevice << '\t'
            << s.m_nSourceInode << '\t' << s.m_nMaxEdge << '\t' << s.m_nQuality << '\t'
            << s.m_nBoxWidth << '\t' << s.m_nBoxHeight << '\t' << s.m_nCopySize << '\t'
            << s.m_nCopyTime << '\t' << s.m_nWidth << '\t' << s.m_nHeight << '\n';
    const std::string text = out.str();
    return platform::WriteFileReplacing(path, text.data(), text.size());
}

const SImageStamp* CImageRecord::Find(const std::string& key) const
{
    const auto it = m_entries.find(key);
    // The pointer leads into the map: Set on the same key changes what it points to, and Load,
    // which clears the map, ends its life.
    return it == m_entries.end() ? nullptr : &it->second;
}
