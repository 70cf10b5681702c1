/*
 * Wraps one registry key handle: Create opens it, the value calls use it and Close releases it,
 * each passing on the registry's own result code.
 */
#include "controls/CRegKeyEx.h"

#include <cstring>

CRegKeyEx::~CRegKeyEx()
{
    Close();
}

LONG CRegKeyEx::Create(HKEY parent, LPCWSTR subKey, LPWSTR className, DWORD options, REGSAM access,
                       void* security, DWORD* disposition)
{
    HKEY key = nullptr;
    DWORD got = 0;
    const LONG result =
        RegCreateKeyExW(parent, subKey, 0, className, options, access, security, &key, &got);
    if (result == ERROR_SUCCESS)
    {
        // The old key is released only once the new one is open, so a failed Create leaves it
        // usable.
        Close();
        m_hKey = key;
        if (disposition)
            *disposition = got;
    }
    return result;
}

LONG CRegKeyEx::QueryValue(LPWSTR buffer, LPCWSTR name, DWORD* size)
{
    return RegQueryValueExW(m_hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), size);
}

LONG CRegKeyEx::SetValue(LPCWSTR text, LPCWSTR name)
{
    // Counts the terminating null: "ab" takes (2 + 1) * 2 = 6 bytes.
    const DWORD bytes =
        DWORD((std::char_traits<char16_t>::length(text ? text : u"") + 1) * sizeof(WCHAR));
    return RegSetValueExW(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text ? text : u""),
                          bytes);
}

LONG CRegKeyEx::Close()
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    const LONG result = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return result;
}
