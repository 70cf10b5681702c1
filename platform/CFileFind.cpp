/*
 * Takes a snapshot of one folder and steps through it. FindFile splits the pattern at its last
 * slash, reads the whole folder, sorts it and keeps the matching names in m_entries. The getters
 * describe the entry at m_current, which is unset until the first FindNextFile, so that call must
 * come before them; without a current entry they return empty text or FALSE.
 */
#include "platform/CFileFind.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace
{
// "*" matches any run and "?" one character, as in the system's folder search; "*.*" matches
// every name, also names without a dot.
bool Matches(std::u16string_view pattern, std::u16string_view name)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // star and mark remember the last "*" and where its run ends. After a mismatch that run takes
    // one more character and matching resumes behind the star: for "*.txt" and "a.b.txt" the run
    // grows from nothing to "a.b". An earlier star needs no retry.
    std::size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            star = p++;
            mark = n;
        }
        else if (star != std::u16string_view::npos)
        {
            p = star + 1;
            n = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
} // namespace

BOOL CFileFind::FindFile(LPCWSTR pattern)
{
    Close();
    CString path(pattern);
    const int slash = path.ReverseFind(u'/');
    const CString folder = slash >= 0 ? path.Left(slash + 1) : CString(u"./");
    const CString mask = slash >= 0 ? path.Mid(slash + 1) : path;
    // Without a slash the folder read is "./", but the root stays empty, so that file paths come
    // out as bare names.
    m_strRoot = slash >= 0 ? path.Left(slash + 1) : CString();

    DIR* dir = ::opendir(folder.ToUtf8().c_str());
    if (!dir)
        return FALSE;
    std::vector<std::pair<std::string, bool>> found;
    while (const dirent* e = ::readdir(dir))
    {
        std::string name = e->d_name;
        bool isDir = false;
        if (e->d_type == DT_DIR)
            isDir = true;
        else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
        {
            struct stat st
            {
            };
            // stat follows a symbolic link, so a link to a folder counts as a directory; if stat
            // fails, the entry does not.
            if (::stat((folder.ToUtf8() + name).c_str(), &st) == 0)
                isDir = S_ISDIR(st.st_mode);
        }
        found.emplace_back(std::move(name), isDir);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b)
              {
                  const bool da = a.first == "." || a.first == "..";
                  const bool db = b.first == "." || b.first == "..";
                  if (da != db)
                      return da;
                  return a.first < b.first;
              });
    for (auto& [name, isDir] : found)
    {
        CString wide = CString::FromUtf8(name);
        if (Matches(mask.View(), wide.View()))
            m_entries.push_back({std::move(wide), isDir});
    }
    return m_entries.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_next >= m_entries.size())
        return FALSE;
    m_current = m_next++;
    // The last entry becomes current although the result is FALSE, so a loop must handle the entry
    // after the call and before it tests the result.
    return m_next < m_entries.size() ? TRUE : FALSE;
}

void CFileFind::Close()
{
    m_entries.clear();
    m_next = 0;
    m_current = std::size_t(-1);
}

CString CFileFind::GetFileName() const
{
    return m_current < m_entries.size() ? m_entries[m_current].name : CString();
}

CString CFileFind::GetFilePath() const
{
    return m_current < m_entries.size() ? m_strRoot + m_entries[m_current].name : CString();
}

CString CFileFind::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot >= 0 ? name.Left(dot) : name;
}

BOOL CFileFind::IsDirectory() const
{
    return m_current < m_entries.size() && m_entries[m_current].directory;
}

BOOL CFileFind::IsDots() const
{
    const CString name = GetFileName();
    return m_current < m_entries.size() && (name == u"." || name == u"..");
}
