#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

class CWnd;

struct OPENFILENAMEW
{
    DWORD lStructSize = sizeof(OPENFILENAMEW);
    HWND hwndOwner = nullptr;
    LPCWSTR lpstrFilter = nullptr;
    DWORD nFilterIndex = 1;
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    LPCWSTR lpstrDefExt = nullptr;
};

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_NOVALIDATE = 0x100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_EXPLORER = 0x80000;

// The system's file dialog. The filter is the bar-separated form: description, patterns, ...,
// ended by one more bar. The chosen names go into the buffer GetOFN().lpstrFile (the object's
// own unless the caller hands in one): one file as its full path; several as the folder, NUL,
// each name, NUL, and one more NUL.
class PLATFORM_API CFileDialog
{
public:
    CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    OPENFILENAMEW& GetOFN() { return m_ofn; }
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEW m_ofn;

private:
    BOOL m_bOpen;
    CString m_strFilter;
    CString m_strDefExt;
    std::vector<WCHAR> m_buffer;
};

// Splits a bar-separated filter into (description, patterns) pairs.
PLATFORM_API std::vector<std::pair<CString, CString>> ParseFileDialogFilter(LPCWSTR filter);
