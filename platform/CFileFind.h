#pragma once

#include <vector>

#include "platform/CString.h"

// Lists the entries of one folder that match a pattern such as "folder/*.*". Entries come sorted
// by name (byte order of their UTF-8 names), so that what is built from a listing is reproducible.
// "." and ".." are listed first, as the system's folder search does.
class PLATFORM_API CFileFind
{
public:
    BOOL FindFile(LPCWSTR pattern);
    // Moves to the next entry; returns FALSE when the entry it moved to is the last one.
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    // The name without its last "." and what follows.
    CString GetFileTitle() const;
    BOOL IsDirectory() const;
    BOOL IsDots() const;

private:
    struct Entry
    {
        CString name;
        bool directory;
    };
    CString m_strRoot;
    std::vector<Entry> m_entries;
    std::size_t m_next = 0;
    std::size_t m_current = std::size_t(-1);
};
